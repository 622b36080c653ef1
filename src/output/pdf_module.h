/* The PDF drawing module (bureau-pdf.so) and the library meet here: a
 * plain C interface, so that the library loads the module, with cairo,
 * pango and their fonts, only when a PDF is made. Starting a program that
 * links cairo and pango costs several milliseconds of dynamic linking, and
 * most runs of bureau never draw a page.
 *
 * The module draws text on a grid: a page is `rows` rows of equal height
 * filling the paper's height, and `columns` columns of the monospaced
 * font's advance; the font is as large as the row height allows (five
 * sixths of it) and small enough for `columns` columns to fit the paper's
 * width. Each draw call puts a run of cells with the same attributes at its
 * row and column. */
#ifndef BUREAU_OUTPUT_PDF_MODULE_H_
#define BUREAU_OUTPUT_PDF_MODULE_H_

#ifdef __cplusplus
extern "C" {
#endif

#define BUREAU_PDF_MODULE_VERSION 1
#define BUREAU_PDF_MODULE_ENTRY "bureau_pdf_module"

struct BureauPdfParams {
  double paper_width, paper_height; /* points */
  int rows, columns;                /* the grid of a page */
  const char* font;                 /* the font family */
  const char* title;                /* UTF-8 */
  const char* created;              /* "YYYY-MM-DDThh:mm:ssZ" */
};

/* Takes `length` bytes of the PDF; returns 1, or 0 when they could not be
 * written. */
typedef int (*BureauPdfWrite)(void* closure, const unsigned char* data, unsigned int length);

struct BureauPdfModule {
  int version;
  /* A PDF under way, or null (out of memory). */
  void* (*open)(const struct BureauPdfParams* params, BureauPdfWrite write, void* closure);
  int (*begin_page)(void* pdf);
  /* `cells` cells from `column` of `row`, their characters in UTF-8 (one
   * character a cell), all with the attribute bits `attributes`: bit 0 bold,
   * 1 underline, 2 italic, 3 double underline, 4 raised, 5 lowered, 6 struck
   * through. */
  int (*draw)(void* pdf, int row, int column, const char* utf8, int length, int cells, unsigned attributes);
  int (*end_page)(void* pdf);
  /* Writes what is left; 1 when the whole PDF was written. */
  int (*finish)(void* pdf);
  /* Why the last call failed. */
  const char* (*error)(void* pdf);
  void (*close)(void* pdf);
};

typedef const struct BureauPdfModule* (*BureauPdfEntry)(void);

#ifdef __cplusplus
}
#endif

#endif /* BUREAU_OUTPUT_PDF_MODULE_H_ */
