/*
 * Holds the help texts as constant strings, one for the program and one for each subcommand.
 * ReadConvertRequest prints ConvertHelp to standard output with fputs, which adds no newline, so
 * the text carries its own final one. The include above the definitions matters: a const array at
 * namespace scope is local to its source file unless an extern declaration, here from the header,
 * comes first.
 */
#include "cli/help_text.h"

namespace zad::cli {

// Adjacent literals join into one string, so each needs its own \n; without it two lines of the
// output would run together. The exit status 2 described here is also what the convert command's
// header promises for a refused command line.
const char ProgramHelp[] =
    "Usage: zadsplash COMMAND [ARGUMENTS]\n"
    "\n"
    "Converts BMP, PNG and JPEG images into the device's 8-bit splash bitmap and checks\n"
    "the files it writes.\n"
    "\n"
    "Commands:\n"
    "  convert IMAGE -o OUTPUT   convert an image to C source, a binary record or Intel HEX\n"
    "  show FILE -o PREVIEW.png  draw the bitmap that a converted file holds\n"
    "  info IMAGE...             print an image's type, width, height and depth\n"
    "\n"
    "Options:\n"
    "  -h, --help                show this text\n"
    "  -V, --version             print the program's version\n"
    "\n"
    "'zadsplash COMMAND --help' describes each command; 'man zadsplash' all of them.\n"
    "Exit status: 0 done, 1 the conversion or a file failed, 2 a usage error.\n";

// The paragraph on --force describes the rules of RefuseOverwrites, which compares files by
// identity and not by spelling; a change to those checks needs a change here. Likewise the default
// form by extension applies only to a named file, since MakeJobs demands a stated format when the
// output is "-".
const char ConvertHelp[] =
    "Usage: zadsplash convert IMAGE -o OUTPUT [--format source|binary|hex]\n"
    "                         [--type bmp|jpeg|png] [--preview PREVIEW.png] [--verify]\n"
    "                         [--force] [-q]\n"
    "\n"
    "Converts IMAGE to the device's splash bitmap: every pixel mapped onto the 248-colour\n"
    "system palette, the rows run-length encoded, and the bitmap written in one form:\n"
    "  source  C source declaring CustomSplash_Bitmap over CustomSplash_BitmapData,\n"
    "          appended to OUTPUT (a file may collect several bitmaps)\n"
    "  binary  a 10-byte header (flags, bits per pixel, width, height, transparent\n"
    "          value) followed by the encoded rows; OUTPUT is replaced\n"
    "  hex     the same record as an Intel HEX image at 0x40010000; OUTPUT is replaced\n"
    "\n"
    "Options:\n"
    "  -o, --output OUTPUT     the file to write\n"
    "  -f, --format FORMAT     the output form; by default from OUTPUT's extension:\n"
    "                          .c or .h source, .bin binary, .hex hex\n"
    "  -t, --type TYPE         the image type; by default from IMAGE's content, and it\n"
    "                          must agree with the content when given\n"
    "  -p, --preview PNG       also write the bitmap as the device shows it, as a PNG\n"
    "                          (transparent pixels stay transparent)\n"
    "      --verify            read OUTPUT back and check that it holds exactly the\n"
    "                          converted pixels\n"
    "      --force             let OUTPUT or PREVIEW replace IMAGE, and PREVIEW replace\n"
    "                          OUTPUT (refused otherwise: the same file, however named)\n"
    "  -q, --quiet             print no summary line (failures are still told)\n"
    "  -h, --help              show this text\n"
    "\n"
    "Prints one line: the image's size and type, the output form, the encoded size\n"
    "against the unencoded 8-bit size, and for Intel HEX the records and addresses.\n";

// The default of --index goes with the way convert writes C source: bitmaps are appended, so the
// last one in the file is the one added most recently.
const char ShowHelp[] =
    "Usage: zadsplash show FILE -o PREVIEW.png [--format source|binary|hex] [--index N]\n"
    "\n"
    "Reads a file that 'zadsplash convert' (or a host of the library) wrote and draws\n"
    "the bitmap it holds as a PNG, to check the file before it goes to the device.\n"
    "Intel HEX checksums are verified and the run-length data is decoded row by row;\n"
    "a damaged file is reported, not drawn.\n"
    "\n"
    "Options:\n"
    "  -o, --output PNG        the preview to write\n"
    "  -f, --format FORMAT     FILE's form; by default from its extension:\n"
    "                          .c or .h source, .bin binary, .hex hex\n"
    "  -i, --index N           for C source holding several bitmaps: draw the Nth,\n"
    "                          counted from 1 (default: the last)\n"
    "  -q, --quiet             print no summary line (failures are still told)\n"
    "  -h, --help              show this text\n";

// The depth needs its explanation because the units differ: an RGB image with 8 bits per sample
// shows 24 as a BMP but 8 as a PNG. The sign of the height carries the row order, so a top-down
// BMP of 480 rows shows -480.
const char InfoHelp[] =
    "Usage: zadsplash info IMAGE...\n"
    "\n"
    "Prints, one line for each IMAGE, its type as its content shows it (bmp, jpeg or\n"
    "png) and the width, height and depth that its header states, as the converter's\n"
    "information read reports them: the depth is bits per pixel for BMP and JPEG, bits\n"
    "per sample for PNG; a BMP stored top row first reports a negative height.\n"
    "\n"
    "Options:\n"
    "  -h, --help              show this text\n";

}  // namespace zad::cli
