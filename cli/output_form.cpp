/*
 * Lookups between an output form and the words used for it, in both directions. Going from a form
 * to its name, title or extension scans one table. Going back from a word, the --format value is
 * tried against the table and then as if it were a file extension. ChooseForm puts these together
 * and adds the message for a word or path that matches nothing.
 */
#include "cli/output_form.h"

#include "cli/file_extension.h"

namespace zad::cli {
namespace {

// The strings are literals, so the pointers handed out by the lookups stay valid for the whole
// run.
struct FormNames {
  OutputForm form;
  const char* name;
  const char* title;
  const char* extension;  // of the files that -O DIR names
};

constexpr FormNames Forms[] = {
    {OutputForm::Source, "source", "C source", ".c"},
    {OutputForm::Binary, "binary", "binary record", ".bin"},
    {OutputForm::Hex, "hex", "Intel HEX", ".hex"},
};

}  // namespace

const char* FormName(OutputForm form) {
  for (const FormNames& f : Forms) {
    if (f.form == form) return f.name;
  }
  // Reached only for a value without a row in Forms; callers get an empty string, not null.
  return "";
}

const char* FormTitle(OutputForm form) {
  for (const FormNames& f : Forms) {
    if (f.form == form) return f.title;
  }
  return "";
}

const char* FormExtension(OutputForm form) {
  for (const FormNames& f : Forms) {
    if (f.form == form) return f.extension;
  }
  return "";
}

// The table match is case-sensitive, and form is untouched on failure.
bool FormFromName(const std::string& name, OutputForm& form) {
  for (const FormNames& f : Forms) {
    if (name == f.name) {
      form = f.form;
      return true;
    }
  }
  // The extensions name the forms too, as users type them: -f c, -f bin.
  return FormFromExtension("." + name, form);
}

bool FormFromExtension(const std::string& path, OutputForm& form) {
  const std::string extension = LowerExtension(path);
  if (extension == "c" || extension == "h") {
    form = OutputForm::Source;
  } else if (extension == "bin") {
    form = OutputForm::Binary;
  } else if (extension == "hex") {
    form = OutputForm::Hex;
  } else {
    return false;
  }
  return true;
}

std::string UnknownFormatError(const std::string& stated) {
  return "unknown format '" + stated + "' (source, binary or hex; or c, bin)";
}

// A stated format wins outright: "hex" with the path "a.c" gives Hex, and a wrong one fails
// without trying the path.
bool ChooseForm(const std::string* stated, const std::string& path, OutputForm& form, std::string& error) {
  if (stated != nullptr) {
    if (FormFromName(*stated, form)) return true;
    error = UnknownFormatError(*stated);
    return false;
  }
  if (FormFromExtension(path, form)) return true;
  error = "cannot tell the form of '" + path + "' from its extension (.c, .h, .bin, .hex); give --format";
  return false;
}

}  // namespace zad::cli
