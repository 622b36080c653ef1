// The PDF drawing module: pages of text on a grid, drawn with cairo and
// pango in a monospaced font (see output/pdf_module.h). Loaded by the
// library when a PDF is made; it knows nothing of documents.
#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>
#include <string>

#include "output/pdf_module.h"

namespace {

constexpr unsigned kBold = 0x01, kUnderline = 0x02, kItalic = 0x04, kDouble = 0x08, kRaised = 0x10,
                   kLowered = 0x20, kStruck = 0x40;
// Raised and lowered characters are this much smaller, and move by these
// parts of the font size.
constexpr double kSmallScale = 0.7, kRaise = 0.33, kLower = 0.2;
// The font's size as a part of the row height: 10 points at six rows an
// inch, as a typewriter's pica.
constexpr double kSizeOfRow = 5.0 / 6.0;

// The handle behind the interface's `void* pdf`. cairo keeps its address as the closure of
// WriteOut, so the object must not move while the surface lives. `error` and `write_failed` are
// never reset.
struct Pdf {
  BureauPdfWrite write = nullptr;
  void* closure = nullptr;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  PangoContext* context = nullptr;
  PangoLayout* layout = nullptr;
  PangoFontDescription* font = nullptr;
  double row_height = 0, cell_width = 0, ascent = 0, descent = 0, size = 0;
  std::string error;
  bool write_failed = false;

  // Destroying an unfinished surface makes cairo finish it, which can still call `write`; the
  // caller's closure must therefore outlive Close.
  ~Pdf() {
    if (layout) g_object_unref(layout);
    if (context) g_object_unref(context);
    if (font) pango_font_description_free(font);
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
  }

  // Keeps the first reason: later failures leave `error` as it is. A failed write is named as such
  // rather than by cairo's status.
  bool Check() {
    cairo_status_t status = cr ? cairo_status(cr) : CAIRO_STATUS_NULL_POINTER;
    if (status == CAIRO_STATUS_SUCCESS && surface) status = cairo_surface_status(surface);
    if (status == CAIRO_STATUS_SUCCESS && !write_failed) return true;
    if (error.empty()) error = write_failed ? "cannot write the output" : cairo_status_to_string(status);
    return false;
  }
};

cairo_status_t WriteOut(void* closure, const unsigned char* data, unsigned int length) {
  auto* pdf = static_cast<Pdf*>(closure);
  // After one failure the caller's `write` is not called again, so no bytes land behind a gap.
  if (pdf->write_failed) return CAIRO_STATUS_WRITE_ERROR;
  if (length == 0 || pdf->write(pdf->closure, data, length)) return CAIRO_STATUS_SUCCESS;
  pdf->write_failed = true;
  return CAIRO_STATUS_WRITE_ERROR;
}

// Rows set the size first, then columns may shrink it. With 66 rows on 792 points, a row is 12
// points and the size 10; if the advance is 0.6 of the size, 120 columns on 612 points reduce it
// to 612 / 72 = 8.5.
void Measure(Pdf& pdf, const BureauPdfParams& p) {
  const int rows = std::max(1, p.rows), columns = std::max(1, p.columns);
  pdf.row_height = p.paper_height / rows;
  // The font's advance for its size, measured at a size of 100 points.
  pango_font_description_set_size(pdf.font, 100 * PANGO_SCALE);
  PangoFontMetrics* metrics = pango_context_get_metrics(pdf.context, pdf.font, nullptr);
  const double advance = pango_font_metrics_get_approximate_char_width(metrics) / double(PANGO_SCALE) / 100;
  const double ascent = pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE) / 100;
  const double descent = pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE) / 100;
  pango_font_metrics_unref(metrics);
  pdf.size = pdf.row_height * kSizeOfRow;
  // An advance of 0 would divide by zero; the size then follows from the rows alone.
  if (advance > 0) pdf.size = std::min(pdf.size, p.paper_width / (columns * advance));
  pdf.cell_width = advance * pdf.size;
  pdf.ascent = ascent * pdf.size;
  pdf.descent = descent * pdf.size;
  pango_font_description_set_absolute_size(pdf.font, pdf.size * PANGO_SCALE);
}

// The caller owns the returned handle and gives it back to Close. cairo reports failure through an
// object's status, not a null pointer, so an error here first shows in BeginPage's Check.
void* Open(const BureauPdfParams* params, BureauPdfWrite write, void* closure) {
  auto pdf = std::make_unique<Pdf>();
  pdf->write = write;
  pdf->closure = closure;
  pdf->surface = cairo_pdf_surface_create_for_stream(WriteOut, pdf.get(), params->paper_width, params->paper_height);
  cairo_pdf_surface_set_metadata(pdf->surface, CAIRO_PDF_METADATA_TITLE, params->title ? params->title : "");
  cairo_pdf_surface_set_metadata(pdf->surface, CAIRO_PDF_METADATA_CREATOR, "bureau");
  if (params->created && *params->created) {
    cairo_pdf_surface_set_metadata(pdf->surface, CAIRO_PDF_METADATA_CREATE_DATE, params->created);
  }
  pdf->cr = cairo_create(pdf->surface);
  pdf->context = pango_cairo_create_context(pdf->cr);
  // Unhinted metrics: advances as the font has them, so that columns line
  // up on the grid whatever the size.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(pdf->context, options);
  cairo_font_options_destroy(options);
  pdf->font = pango_font_description_from_string(params->font && *params->font ? params->font : "monospace");
  // Must follow the font options, since the metrics depend on them.
  Measure(*pdf, *params);
  pdf->layout = pango_layout_new(pdf->context);
  cairo_set_source_rgb(pdf->cr, 0, 0, 0);
  return pdf.release();
}

// Draws nothing: a new surface already has a blank page, and EndPage starts the next one.
int BeginPage(void* handle) { return static_cast<Pdf*>(handle)->Check(); }

// Double underline wins over single, and raised over lowered, when both bits are set. New
// attributes span the whole text. The caller must unref the list.
PangoAttrList* Attributes(const Pdf& pdf, unsigned attributes) {
  PangoAttrList* list = pango_attr_list_new();
  if (attributes & kBold) pango_attr_list_insert(list, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
  if (attributes & kItalic) pango_attr_list_insert(list, pango_attr_style_new(PANGO_STYLE_OBLIQUE));
  if (attributes & kDouble) pango_attr_list_insert(list, pango_attr_underline_new(PANGO_UNDERLINE_DOUBLE));
  else if (attributes & kUnderline) pango_attr_list_insert(list, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (attributes & kStruck) pango_attr_list_insert(list, pango_attr_strikethrough_new(TRUE));
  if (attributes & (kRaised | kLowered)) {
    pango_attr_list_insert(list, pango_attr_scale_new(kSmallScale));
    const double rise = (attributes & kRaised) ? kRaise : -kLower;
    // At size 10, raised gives 0.33 * 10 * 1024 = 3379 Pango units, lowered -2048.
    pango_attr_list_insert(list, pango_attr_rise_new(static_cast<int>(rise * pdf.size * PANGO_SCALE)));
  }
  return list;
}

void Show(Pdf& pdf, double x, double baseline, const char* text, int length) {
  pango_layout_set_text(pdf.layout, text, length);
  // pango places a layout by its top left corner, so the top is worked back from the baseline;
  // this needs the font, attributes and text set first.
  const double top = baseline - pango_layout_get_baseline(pdf.layout) / double(PANGO_SCALE);
  cairo_move_to(pdf.cr, x, top);
  pango_cairo_show_layout(pdf.cr, pdf.layout);
}

// The layout is shared by all calls, so font and attributes are set anew each time. `cells` is
// only tested for being positive.
int Draw(void* handle, int row, int column, const char* utf8, int length, int cells, unsigned attributes) {
  auto& pdf = *static_cast<Pdf*>(handle);
  if (length <= 0 || cells <= 0) return pdf.Check();
  pango_layout_set_font_description(pdf.layout, pdf.font);
  PangoAttrList* list = Attributes(pdf, attributes);
  pango_layout_set_attributes(pdf.layout, list);
  // The layout holds its own reference.
  pango_attr_list_unref(list);
  // Centres ascent plus descent in the row, counted from 0. With a row height of 12, ascent 9 and
  // descent 2, row 3 has its baseline at 36 + 0.5 + 9 = 45.5.
  const double baseline = row * pdf.row_height + (pdf.row_height - pdf.ascent - pdf.descent) / 2 + pdf.ascent;
  if (attributes & (kRaised | kLowered)) {
    // Smaller characters, each in its own column.
    const char* p = utf8;
    const char* end = utf8 + length;
    // Drawn as one run, the advances would shrink too: at scale 0.7 the third character would
    // start 1.4 cells along instead of 2.
    for (int k = 0; p < end; ++k) {
      const char* next = g_utf8_find_next_char(p, end);
      // glib returns null once the next character would start at `end`.
      if (!next) next = end;
      Show(pdf, (column + k) * pdf.cell_width, baseline, p, static_cast<int>(next - p));
      p = next;
    }
  } else {
    Show(pdf, column * pdf.cell_width, baseline, utf8, length);
  }
  return pdf.Check();
}

int EndPage(void* handle) {
  auto& pdf = *static_cast<Pdf*>(handle);
  // Emits the page and clears it; the black source set in Open stays in force.
  cairo_show_page(pdf.cr);
  return pdf.Check();
}

int Finish(void* handle) {
  auto& pdf = *static_cast<Pdf*>(handle);
  if (!pdf.Check()) return 0;
  // Writes the rest through WriteOut, so a failure can still arise here and Check must run again.
  cairo_surface_finish(pdf.surface);
  return pdf.Check();
}

// The text belongs to the handle and is gone after Close; it is empty until a Check has failed.
const char* Error(void* handle) { return static_cast<Pdf*>(handle)->error.c_str(); }

void Close(void* handle) { delete static_cast<Pdf*>(handle); }

const BureauPdfModule kModule = {BUREAU_PDF_MODULE_VERSION, Open, BeginPage, Draw, EndPage, Finish, Error, Close};

}  // namespace

// C linkage and default visibility keep the name findable by a run-time symbol lookup, as
// BUREAU_PDF_MODULE_ENTRY spells it.
extern "C" __attribute__((visibility("default"))) const BureauPdfModule* bureau_pdf_module(void) {
  return &kModule;
}
