// The configuration pages' two functions: nav_item_click, which the
// navigation links call, and form_submit, which the OK button calls.
//
// The page includes its script with the script include's own clicked-button
// id 104, so the script cannot know which form the page shows: form_submit
// holds the checks of every form that has one and picks them in the browser
// by the form's own hidden `fcb` (the form id the page posts, or the
// navigation id that shows the form).
#include "qvjs/modQvJs.h"

namespace {

constexpr int kTextFolderFullName = 12101;   // "*Please enter folder's full name."
constexpr int kTextFolderAlias = 12102;      // "*Please enter folder's alias."

// The branch of form_submit for a group of form ids, with its body printer.
struct FormCheck {
    const char* condition;
    void (*body)(int indent);
};

void folderPathCheck(int indent) {
    jsLine(indent, "if (oForm.cfpthnm.value == \"\") {");
    jsLine(indent + 4, "alert(" + jsString(jsText(kTextFolderFullName)) + ");");
    jsLine(indent, "}");
    jsLine(indent, "else {");
    jsLine(indent + 4, "oForm.submit();");
    jsLine(indent, "}");
}

} // namespace

void jsnNavItemClick() {
    jsLine(2, "function nav_item_click(oForm, sItem) {");
    jsLine(6, "oForm.fcb.value = sItem;");
    jsLine(6, "oForm.submit();");
    jsLine(2, "}");
}

void jslFormSubmit() {
    jsLine(2, "function form_submit(oForm) {");
    jsLine(6, "oForm.submit();");
    jsLine(2, "}");
}

void jscFormSubmit4UploadTempFolder(int indent) { folderPathCheck(indent); }

void jscFormSubmit4UserHomeFolder(int indent) { folderPathCheck(indent); }

void jscFormSubmit4Root(int indent) {
    jsLine(indent, "if (oForm.calisrt.value == \"\") {");
    jsLine(indent + 4, "alert(" + jsString(jsText(kTextFolderAlias)) + ");");
    jsLine(indent, "}");
    jsLine(indent, "else if (oForm.cfpthnm.value == \"\") {");
    jsLine(indent + 4, "alert(" + jsString(jsText(kTextFolderFullName)) + ");");
    jsLine(indent, "}");
    jsLine(indent, "else {");
    jsLine(indent + 4, "oForm.submit();");
    jsLine(indent, "}");
}

void jscFormSubmit4UserDelete(int indent) {
    jsLine(indent, "if (confirm(oForm.sui.options[oForm.sui.selectedIndex].value.substring(1, 25) + "
                   "\" is going to be deleted!\")) {");
    jsLine(indent + 4, "oForm.submit();");
    jsLine(indent, "}");
}

void jscFormSubmit() {
    // Navigation id and form id of each checked form: upload temporary
    // folder 25/57, user home folder 26/58, new root 28/59, deletion of a
    // suspended user 42/73 (the form that chooses the user).
    static const FormCheck checks[] = {
        {"sItem == \"25\" || sItem == \"57\"", jscFormSubmit4UploadTempFolder},
        {"sItem == \"26\" || sItem == \"58\"", jscFormSubmit4UserHomeFolder},
        {"sItem == \"28\" || sItem == \"59\"", jscFormSubmit4Root},
        {"sItem == \"42\" || sItem == \"73\"", jscFormSubmit4UserDelete},
    };
    jsLine(2, "function form_submit(oForm) {");
    jsLine(6, "var sItem = oForm.fcb ? oForm.fcb.value : \"\";");
    bool first = true;
    for (const FormCheck& check : checks) {
        jsLine(6, std::string(first ? "if (" : "else if (") + check.condition + ") {");
        check.body(10);
        jsLine(6, "}");
        first = false;
    }
    jsLine(6, "else {");
    jsLine(10, "oForm.submit();");
    jsLine(6, "}");
    jsLine(2, "}");
}
