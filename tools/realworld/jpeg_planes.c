/* Writes the component planes of a JPEG image as the library decodes them, before any
 * upsampling or colour conversion, so that the reference model can do both itself.
 *
 * Output on stdout: a text line "width height components colourspace", then per component
 * a line "h v planeWidth planeHeight" followed by planeWidth * planeHeight bytes, row by
 * row. Exit status 1 when the image cannot be decoded.
 */
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

#include <jpeglib.h>

struct Errors {
  struct jpeg_error_mgr pub;
  jmp_buf jump;
};

static void Fail(j_common_ptr cinfo) { longjmp(((struct Errors*)cinfo->err)->jump, 1); }
static void Quiet(j_common_ptr cinfo, int level) { (void)cinfo; (void)level; }

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  FILE* in = fopen(argv[1], "rb");
  if (in == NULL) return 1;
  struct jpeg_decompress_struct d;
  struct Errors errors;
  d.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = Fail;
  errors.pub.emit_message = Quiet;
  unsigned char** planes = NULL;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&d);
    return 1;
  }
  jpeg_create_decompress(&d);
  jpeg_stdio_src(&d, in);
  if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK) return 1;
  d.raw_data_out = TRUE;
  d.do_fancy_upsampling = FALSE;
  d.do_block_smoothing = FALSE;
  d.dct_method = JDCT_ISLOW;
  d.out_color_space = d.jpeg_color_space;
  jpeg_start_decompress(&d);

  const int n = d.num_components;
  planes = calloc((size_t)n, sizeof *planes);
  int pw[MAX_COMPONENTS], ph[MAX_COMPONENTS], rowsPerCall[MAX_COMPONENTS];
  for (int c = 0; c < n; ++c) {
    jpeg_component_info* comp = &d.comp_info[c];
    /* Whole blocks, then cropped to the component's own size when written. */
    pw[c] = (int)comp->width_in_blocks * DCTSIZE;
    ph[c] = (int)((d.output_height + d.max_v_samp_factor * DCTSIZE - 1) /
                  (d.max_v_samp_factor * DCTSIZE)) * comp->v_samp_factor * DCTSIZE;
    rowsPerCall[c] = comp->v_samp_factor * DCTSIZE;
    planes[c] = calloc((size_t)pw[c] * (size_t)ph[c], 1);
  }
  const int unit = d.max_v_samp_factor * DCTSIZE;
  int done[MAX_COMPONENTS] = {0};
  while (d.output_scanline < d.output_height) {
    JSAMPARRAY arrays[MAX_COMPONENTS];
    JSAMPROW rows[MAX_COMPONENTS][4 * DCTSIZE];
    for (int c = 0; c < n; ++c) {
      for (int r = 0; r < rowsPerCall[c]; ++r) rows[c][r] = planes[c] + (size_t)(done[c] + r) * pw[c];
      arrays[c] = rows[c];
    }
    if (jpeg_read_raw_data(&d, arrays, (JDIMENSION)unit) == 0) break;
    for (int c = 0; c < n; ++c) done[c] += rowsPerCall[c];
  }
  printf("%u %u %d %d\n", d.output_width, d.output_height, n, (int)d.jpeg_color_space);
  for (int c = 0; c < n; ++c) {
    jpeg_component_info* comp = &d.comp_info[c];
    const int w = (int)comp->downsampled_width, h = (int)comp->downsampled_height;
    printf("%d %d %d %d\n", comp->h_samp_factor, comp->v_samp_factor, w, h);
    for (int y = 0; y < h; ++y) fwrite(planes[c] + (size_t)y * pw[c], 1, (size_t)w, stdout);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  fclose(in);
  return 0;
}
