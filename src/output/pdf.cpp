/*
 * Draws laid-out pages as PDF through a module loaded at run time. PdfWriter::Open finds the
 * module, checks its version and opens a job; WritePages then drives the writer, which passes runs
 * of cells to the module's function table. Finished bytes come back through WriteOut and go to the
 * sink. The module reports a failed drawing call by a zero result, which Check turns into the
 * writer's error text.
 */
#include "output/pdf.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "document/codepage.h"
#include "document/files.h"
#include "output/html.h"
#include "output/pdf_module.h"

namespace bureau::output {
namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kRowsPerInch = 6.0;
constexpr const char* kFont = "DejaVu Sans Mono";
constexpr const char* kModuleName = "bureau-pdf.so";

struct PaperSize {
  double width, height;  // points
};

// Any paper other than letter gets the A4 size.
PaperSize SizeOf(Paper paper) {
  if (paper == Paper::kLetter) return {612.0, 792.0};
  return {595.2756, 841.8898};  // 210 mm x 297 mm
}

// For a file directly under the root the result is empty; the caller's added slash then makes the
// path absolute again.
std::string Folder(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Where the module may be: beside the program or library holding this
// code, in a folder "bureau" there (a library in lib/ finds
// lib/bureau/bureau-pdf.so), where an installed program in bin/ finds it
// (under whatever prefix), then where it was installed and where it was
// built.
std::vector<std::string> ModuleCandidates() {
  std::vector<std::string> candidates;
  std::string image;
  Dl_info info{};
  // dladdr names the loaded object this function lies in. A main program started by its bare name
  // may be reported without a folder, which is no use for a search, so the link to the running
  // executable is read instead.
  if (dladdr(reinterpret_cast<void*>(&ModuleCandidates), &info) != 0 && info.dli_fname != nullptr &&
      std::string_view(info.dli_fname).find('/') != std::string_view::npos) {
    image = info.dli_fname;
  } else {
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the text is taken by its returned length.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) image.assign(path, static_cast<std::size_t>(n));
  }
  if (!image.empty()) {
    // Resolving links makes the search start beside the real file rather than beside a link to it.
    // If that fails, the unresolved path is used. The result is allocated with malloc, hence the
    // free.
    if (char* real = realpath(image.c_str(), nullptr)) {
      image = real;
      std::free(real);
    }
    const std::string folder = Folder(image);
    candidates.push_back(folder + "/" + kModuleName);
    candidates.push_back(folder + "/bureau/" + kModuleName);
#ifdef BUREAU_PDF_MODULE_FROM_BIN
    candidates.push_back(folder + "/" + BUREAU_PDF_MODULE_FROM_BIN);
#endif
  }
#ifdef BUREAU_PDF_MODULE_INSTALLED
  candidates.emplace_back(BUREAU_PDF_MODULE_INSTALLED);
#endif
#ifdef BUREAU_PDF_MODULE_BUILT
  candidates.emplace_back(BUREAU_PDF_MODULE_BUILT);
#endif
  // The order counts: Open takes the first candidate that loads.
  return candidates;
}

// The time is given in UTC: 0 becomes 1970-01-01T00:00:00Z.
std::string Iso8601(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

}  // namespace

// Owns the library handle. api comes from the loaded library, so it is used only while the handle
// is held.
struct PdfWriter::Module {
  void* handle = nullptr;
  const BureauPdfModule* api = nullptr;
  ~Module() {
    if (handle) dlclose(handle);
  }
};

PdfWriter::PdfWriter(std::unique_ptr<Module> module, document::ByteSink& out)
    : module_(std::move(module)), out_(out) {}

// The job is closed here, while module_ still exists; members are destroyed only after this body.
// pdf_ is null when opening the job failed.
PdfWriter::~PdfWriter() {
  if (pdf_) module_->api->close(pdf_);
}

// The closure is the PdfWriter whose address Open gave to the module, so the writer must not move
// while the job is open. The result is 1 for success and 0 for failure.
int PdfWriter::WriteOut(void* closure, const unsigned char* data, unsigned int length) {
  auto& self = *static_cast<PdfWriter*>(closure);
  return self.out_.Write(reinterpret_cast<const char*>(data), length) ? 1 : 0;
}

std::unique_ptr<PdfWriter> PdfWriter::Open(document::ByteSink& out, Paper paper, int rows, int columns,
                                           const std::string& title, std::int64_t created, std::string& error) {
  auto module = std::make_unique<Module>();
  std::string tried;
  for (const std::string& path : ModuleCandidates()) {
    // Missing candidates are passed over silently, so that the error text names a file that exists
    // but could not be loaded, the last such one if there are several.
    if (access(path.c_str(), F_OK) != 0) continue;
    // The module and cairo and pango behind it stay once loaded: their
    // types are registered with the object system for the process's life.
    module->handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (module->handle) break;
    const char* why = dlerror();
    tried = path + ": " + (why ? why : "cannot be loaded");
  }
  if (!module->handle) {
    error = "PDF output is not available: " + (tried.empty() ? std::string(kModuleName) + " not found" : tried);
    return nullptr;
  }
  auto entry = reinterpret_cast<BureauPdfEntry>(dlsym(module->handle, BUREAU_PDF_MODULE_ENTRY));
  module->api = entry ? entry() : nullptr;
  // The version is compared before any function of the table is called.
  if (!module->api || module->api->version != BUREAU_PDF_MODULE_VERSION) {
    error = "PDF output is not available: the module bureau-pdf.so does not match this library";
    return nullptr;
  }
  std::unique_ptr<PdfWriter> writer(new PdfWriter(std::move(module), out));
  const PaperSize size = SizeOf(paper);
  const std::string date = Iso8601(created);
  // The params hold borrowed pointers: date's text lives only until Open returns.
  const BureauPdfParams params{size.width, size.height, rows, columns, kFont, title.c_str(), date.c_str()};
  writer->pdf_ = writer->module_->api->open(&params, &PdfWriter::WriteOut, writer.get());
  if (!writer->pdf_) {
    error = "out of memory";
    return nullptr;
  }
  return writer;
}

// Takes the result of a module call; on failure the module's own text is copied, or a general one
// stands in when it gives none.
bool PdfWriter::Check(int ok) {
  if (ok) return true;
  const char* why = module_->api->error(pdf_);
  error_ = why && *why ? why : "cannot draw the PDF";
  return false;
}

bool PdfWriter::BeginPage() { return Check(module_->api->begin_page(pdf_)); }

bool PdfWriter::Line(int row, int column, std::span<const Cell> cells) {
  const auto& glyphs = document::DisplayGlyphOfEveryCp437Byte();
  std::size_t i = 0;
  while (i < cells.size()) {
    const std::uint8_t attr = cells[i].attr & 0x7f;
    const std::size_t start = i;
    run_.clear();
    // Gathers cells of equal attributes into one UTF-8 run. Bytes and columns can differ, as an
    // umlaut takes two bytes but one column, so draw gets both counts. A run starting at cell 5 of
    // a line at column 10 is drawn at column 15.
    for (; i < cells.size() && (cells[i].attr & 0x7f) == attr; ++i) {
      // Byte 0 prints as a blank; a blank keeps its column in the text.
      run_ += cells[i].ch == 0 ? std::string_view(" ") : std::string_view(glyphs[cells[i].ch]);
    }
    // Only blanks without attributes are skipped, since an underlined blank still shows its line.
    const bool blank = attr == 0 && run_.find_first_not_of(' ') == std::string::npos;
    if (blank) continue;
    if (!Check(module_->api->draw(pdf_, row, column + static_cast<int>(start), run_.data(),
                                  static_cast<int>(run_.size()), static_cast<int>(i - start), attr))) {
      return false;
    }
  }
  return true;
}

bool PdfWriter::EndPage() { return Check(module_->api->end_page(pdf_)); }

bool PdfWriter::Finish() { return Check(module_->api->finish(pdf_)); }

// SOURCE_DATE_EPOCH fixes the date for reproducible output. It counts only if the whole text is a
// number from 0 up that fits; 12x or -5 falls back to the clock.
std::int64_t DefaultCreationTime() {
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    std::int64_t seconds = 0;
    const char* end = epoch + std::char_traits<char>::length(epoch);
    const auto [ptr, ec] = std::from_chars(epoch, end, seconds);
    if (ec == std::errc() && ptr == end && seconds >= 0) return seconds;
  }
  return static_cast<std::int64_t>(std::time(nullptr));
}

document::PrintSetup DefaultPdfSetup() {
  document::PrintSetup setup;
  setup.top_margin = 4;
  setup.bottom_margin = 4;
  setup.left_margin = 10;
  return setup;
}

// Rounds down to whole rows: A4 gives 841.8898 / 72 * 6 = 70.16, so 70, and letter exactly 66.
int PaperRows(Paper paper) { return static_cast<int>(SizeOf(paper).height / kPointsPerInch * kRowsPerInch); }

bool WritePdf(document::Document& doc, document::ByteSink& out, const document::PrintSetup& setup,
              const PdfOptions& options, std::string& error) {
  const PageGeometry geometry = GeometryOf(setup, PaperRows(options.paper));
  // The width in columns includes the left margin: a margin of 10 and a text width of 65 make 75.
  const int columns = geometry.left_margin + doc.ruler().text_width;
  const std::string title = options.title.empty() ? TitleFromPath(doc.path()) : options.title;
  auto writer = PdfWriter::Open(out, options.paper, geometry.rows, columns, title,
                                options.created.value_or(DefaultCreationTime()), error);
  if (!writer) return false;
  return WritePages(doc, geometry, options.first, options.last, *writer, error);
}

bool ExportPdf(document::Document& doc, const std::string& path, const document::PrintSetup& setup,
               const PdfOptions& options, std::string& error) {
  PdfOptions named = options;
  if (named.title.empty()) named.title = TitleFromPath(doc.path().empty() ? path : doc.path());
  return document::WriteFile(path, document::Partial::kTakenBack, [&](document::ByteSink& out, std::string& why) {
    return WritePdf(doc, out, setup, named, why);
  }, error);
}

}  // namespace bureau::output
