// The file manager page's file-list functions. Every command link and arrow
// of the page calls fdr_btn_click(oForm, oFormv, id): oForm is the page's
// request form fmFolderR (the upload form frmUpload for Upload), oFormv the
// second request form fmFolderRv, whose answer opens in a new window. The
// functions read the ticked items from the folder view's form in the frame
// frameFolderView (checkboxes ddrlst, row count ddrlstt, parent item
// ddrprnt), set fcb, ddrlst, dnwnm and dfdrpr on the request form and post
// it to the file manager. View clipboard opens the clipboard viewer instead.
#include "qvjs/modQvJs.h"

#include "common/RequestContext.h"
#include "common/modCmnWebSession.h"
#include "common/modQvTransferFields.h"

namespace {

constexpr int kTextSelectItem = 10850;     // "*Please select an item"
constexpr int kTextSelectFile = 10851;     // "*Please select a file"
constexpr int kTextNotSupported = 10852;   // "*It's not supported"
constexpr int kTextDeleteConfirm = 10853;  // "*All selected file(s), folder(s) and sub-folder(s) will be deleted!"
constexpr int kTextNewName = 10854;        // "*Please enter the new name"
constexpr int kTextCurrentName = 10855;    // "*The current name is:"
constexpr int kTextNameRequired = 10856;   // "*The new name is required"
constexpr int kTextNoReadRight = 12120;    // "*You do not have the permission to open"

constexpr std::string_view kFolderViewForm = "parent.frameFolderView.document.fmFolderR";
constexpr std::string_view kClipboardWindow =
    "status=no,menubar=no,toolbar=no,locationbar=no,personalbar=no,scrollbars=yes,Width=650,Height=500";

// "var sValue = <selector>(sMsg);" and the stop when nothing is ticked.
void selectedOrStop(std::string_view selector) {
    jsLine(6, "var sValue = " + std::string(selector) + "(sMsg);");
    jsLine(6, "if (sValue == \"\") {");
    jsLine(10, "return;");
    jsLine(6, "}");
}

void postForm(std::string_view form, std::string_view ddrlst) {
    jsLine(6, std::string(form) + ".fcb.value = sItem;");
    if (!ddrlst.empty()) jsLine(6, std::string(form) + ".ddrlst.value = " + std::string(ddrlst) + ";");
    jsLine(6, std::string(form) + ".submit();");
}

// The function that only posts the clicked id.
void postIdOnly(std::string_view name) {
    jsLine(2, "function " + std::string(name) + "(oForm, sItem) {");
    postForm("oForm", "");
    jsLine(2, "}");
}

// The folder view's list of ticked items: the first one (all == false) or
// all of them joined by "|".
void selectedPrinter(std::string_view name, bool all) {
    jsLine(2, "function " + std::string(name) + "(sMsg) {");
    jsLine(6, "var oList = " + std::string(kFolderViewForm) + ";");
    jsLine(6, "var sValue = \"\";");
    jsLine(6, "if (oList.ddrlstt.value == \"1\") {");
    jsLine(10, "if (oList.ddrlst.checked) {");
    jsLine(14, "sValue = oList.ddrlst.value;");
    jsLine(10, "}");
    jsLine(6, "}");
    jsLine(6, "else if (oList.ddrlstt.value != \"0\") {");
    jsLine(10, "for (var i = 0; i < oList.ddrlst.length; i++) {");
    jsLine(14, "if (oList.ddrlst[i].checked) {");
    if (all) {
        jsLine(18, "if (sValue != \"\") {");
        jsLine(22, "sValue = sValue + \"|\";");
        jsLine(18, "}");
        jsLine(18, "sValue = sValue + oList.ddrlst[i].value;");
    } else {
        jsLine(18, "sValue = oList.ddrlst[i].value;");
        jsLine(18, "break;");
    }
    jsLine(14, "}");
    jsLine(10, "}");
    jsLine(6, "}");
    jsLine(6, "if (sValue == \"\" && sMsg != \"\") {");
    jsLine(10, "alert(sMsg);");
    jsLine(6, "}");
    jsLine(6, "return sValue;");
    jsLine(2, "}");
}

} // namespace

void jsfScriptShow() {
    jsfFdrBtnClick();
    jsfFlsBtnClickFldrUp();
    jsfFlsBtnClickFldrTop();
    jsfFlsBtnListNew();
    jsfFlsBtnListOpen();
    jsfFlsBtnListCopy();
    jsfFlsBtnListPaste();
    jsfFlsBtnListRename();
    jsfFlsBtnListDelete();
    jsfFlsBtnClipView();
    jsfFlsBtnClipClear();
    jsfFdrBtnClickDownload();
    jsfFdrBtnClickUpload();
    jsfFdrSelectedItem();
    jsfFdrSelectedItems();
    jsfFlsUncheckRemainItems();
}

void jsfFdrBtnClick() {
    // The cases in their order, each with the call it makes ("" for none).
    static const struct {
        int id;
        const char* call;
    } cases[] = {
        {88, "fls_btn_click_fldr_up(oForm, sItem);"},
        {89, "fls_btn_click_fldr_top(oForm, sItem);"},
        {90, "fls_btn_list_new(oForm, sItem);"},
        {91, ""},
        {92, "fls_btn_list_open(oForm, oFormv, sItem, sSelectItem);"},
        {93, "fls_btn_list_copy(oForm, sItem, sSelectItem);"},
        {94, "fls_btn_list_paste(oForm, sItem);"},
        {95, "fls_btn_list_rename(oForm, sItem, sSelectItem);"},
        {96, "fls_btn_list_delete(oForm, sItem, sSelectItem);"},
        {97, "fls_btn_clip_view(oForm, sItem);"},
        {98, "fls_btn_clip_clear(oForm, sItem);"},
        {86, "fdr_btn_click_download(oForm, sItem, sSelectFile);"},
        {87, "fdr_btn_click_upload(oForm, sSelectFile);"},
    };
    jsLine(2, "function fdr_btn_click(oForm, oFormv, sItem) {");
    jsLine(6, "var sValue = \"\";");
    jsLine(6, "var sType = \"\";");
    jsLine(6, "var sSelectItem = " + jsString(jsText(kTextSelectItem)) + ";");
    jsLine(6, "var sSelectFile = " + jsString(jsText(kTextSelectFile)) + ";");
    jsLine(6, "switch (sItem) {");
    for (const auto& c : cases) {
        jsLine(10, "case " + std::to_string(c.id) + ":");
        if (*c.call) jsLine(14, c.call);
        jsLine(14, "break;");
    }
    jsLine(10, "default:");
    jsLine(14, "alert(" + jsString(jsText(kTextNotSupported)) + ");");
    jsLine(6, "}");
    jsLine(2, "}");
}

void jsfFlsBtnClickFldrUp() {
    jsLine(2, "function fls_btn_click_fldr_up(oForm, sItem) {");
    postForm("oForm", std::string(kFolderViewForm) + ".ddrprnt.value");
    jsLine(2, "}");
}

void jsfFlsBtnClickFldrTop() {
    jsLine(2, "function fls_btn_click_fldr_top(oForm, sItem) {");
    jsLine(6, "oForm.fcb.value = sItem;");
    jsLine(6, "oForm.ddrlst.value = " + std::string(kFolderViewForm) + ".ddrprnt.value;");
    jsLine(6, "oForm.dfdrpr.value = \"\";");
    jsLine(6, "oForm.submit();");
    jsLine(2, "}");
}

void jsfFlsBtnListNew() { postIdOnly("fls_btn_list_new"); }

void jsfFlsBtnListOpen() {
    jsLine(2, "function fls_btn_list_open(oForm, oFormv, sItem, sMsg) {");
    selectedOrStop("fdr_selected_item");
    jsLine(6, "var sAccess = sValue.substr(2, 1);");
    jsLine(6, "var sName = sValue;");
    jsLine(6, "var sNameD = sValue;");
    jsLine(6, "var nBar = sValue.indexOf(\"|\");");
    jsLine(6, "if (nBar > 0) {");
    jsLine(10, "sName = sValue.substring(0, nBar);");
    jsLine(10, "sNameD = sValue.substring(nBar + 1);");
    jsLine(6, "}");
    jsLine(6, "if (sAccess != \"4\" && sAccess != \"5\" && sAccess != \"6\" && sAccess != \"7\") {");
    jsLine(10, "alert(" + jsString(jsText(kTextNoReadRight) + " '") + " + sNameD + \"'\");");
    jsLine(10, "return;");
    jsLine(6, "}");
    jsLine(6, "var sType = sValue.substr(0, 2);");
    jsLine(6, "if (sType == \"07\" || sType == \"08\") {");
    jsLine(10, "fls_uncheck_remain_items();");
    jsLine(6, "}");
    jsLine(6, "if (sType == \"07\") {");
    jsLine(10, "oFormv.fcb.value = sItem;");
    jsLine(10, "oFormv.ddrlst.value = sName;");
    jsLine(10, "oFormv.submit();");
    jsLine(6, "}");
    jsLine(6, "else {");
    jsLine(10, "oForm.fcb.value = sItem;");
    jsLine(10, "oForm.ddrlst.value = sName;");
    jsLine(10, "oForm.submit();");
    jsLine(6, "}");
    jsLine(2, "}");
}

void jsfFlsBtnListCopy() {
    jsLine(2, "function fls_btn_list_copy(oForm, sItem, sMsg) {");
    selectedOrStop("fdr_selected_items");
    postForm("oForm", "sValue");
    jsLine(2, "}");
}

void jsfFlsBtnListPaste() { postIdOnly("fls_btn_list_paste"); }

void jsfFlsBtnListRename() {
    jsLine(2, "function fls_btn_list_rename(oForm, sItem, sMsg) {");
    selectedOrStop("fdr_selected_item");
    jsLine(6, "var sType = sValue.substr(0, 2);");
    jsLine(6, "if (sType != \"05\" && sType != \"07\" && sType != \"08\") {");
    jsLine(10, "alert(sMsg);");
    jsLine(10, "return;");
    jsLine(6, "}");
    jsLine(6, "var sName = prompt(" + jsString(jsText(kTextCurrentName)) + " + sValue.substr(3) + \"\\n\" + " +
                  jsString(jsText(kTextNewName)) + ", \"\");");
    jsLine(6, "if (sName == null || sName == \"\" || sName == \" \") {");
    jsLine(10, "alert(" + jsString(jsText(kTextNameRequired)) + ");");
    jsLine(10, "return;");
    jsLine(6, "}");
    jsLine(6, "fls_uncheck_remain_items();");
    jsLine(6, "oForm.fcb.value = sItem;");
    jsLine(6, "oForm.ddrlst.value = sValue;");
    jsLine(6, "oForm.dnwnm.value = sName;");
    jsLine(6, "oForm.submit();");
    jsLine(2, "}");
}

void jsfFlsBtnListDelete() {
    jsLine(2, "function fls_btn_list_delete(oForm, sItem, sMsg) {");
    selectedOrStop("fdr_selected_items");
    jsLine(6, "if (confirm(" + jsString(jsText(kTextDeleteConfirm)) + ")) {");
    jsLine(10, "oForm.fcb.value = sItem;");
    jsLine(10, "oForm.ddrlst.value = sValue;");
    jsLine(10, "oForm.submit();");
    jsLine(6, "}");
    jsLine(2, "}");
}

// The clipboard viewer gets the session of this script and the clipboard
// fields of the page at the time of the click, in the window "qvclpbd". They
// go out through a form of the page, so the browser encodes every value in
// the page's own character set (a Latin-1 page sends "%E9" for an e acute),
// which is how the viewer reads it back; the form is posted, as a clipboard
// of thousands of items is longer than any address a program can be
// started with.
void jsfFlsBtnClipView() {
    const RequestContext& rc = requestContext();
    jsLine(2, "function fls_btn_clip_view(oForm, sItem) {");
    jsLine(6, "var aName = new Array(\"uuc\", \"lng\", \"pts\", \"fcb\", \"ut\", \"ui\", \"lf\", \"fcfdprn\", \"fcfdcrt\", "
              "\"fcitm\");");
    jsLine(6, "var aValue = new Array(" + jsString(rc.uuc) + ", " + jsString(rc.lng) + ", " +
                  jsString(ssnPageTimeStampText(rc.pts)) + ", \"97\", " + jsString(rc.ut) + ", " + jsString(rc.ui) +
                  ", " + jsString(tnfsLinkLogonFlag(rc.lf)) +
                  ", oForm.fcfdprn.value, oForm.fcfdcrt.value, oForm.fcitm.value);");
    jsLine(6, "var oLink = document.createElement(\"form\");");
    jsLine(6, "window.open(\"\", \"qvclpbd\", " + jsString(kClipboardWindow) + ");");
    jsLine(6, "oLink.method = \"post\";");
    jsLine(6, "oLink.action = \"qvclpbd.exe\";");
    jsLine(6, "oLink.target = \"qvclpbd\";");
    jsLine(6, "for (var i = 0; i < aName.length; i++) {");
    jsLine(10, "var oField = document.createElement(\"input\");");
    jsLine(10, "oField.type = \"hidden\";");
    jsLine(10, "oField.name = aName[i];");
    jsLine(10, "oField.value = aValue[i];");
    jsLine(10, "oLink.appendChild(oField);");
    jsLine(6, "}");
    jsLine(6, "document.body.appendChild(oLink);");
    jsLine(6, "oLink.submit();");
    jsLine(6, "document.body.removeChild(oLink);");
    jsLine(2, "}");
}

void jsfFlsBtnClipClear() { postIdOnly("fls_btn_clip_clear"); }

void jsfFdrBtnClickDownload() {
    jsLine(2, "function fdr_btn_click_download(oForm, sItem, sMsg) {");
    selectedOrStop("fdr_selected_item");
    jsLine(6, "var sType = sValue.substr(0, 2);");
    jsLine(6, "if (sType != \"07\" && sType != \"08\") {");
    jsLine(10, "alert(sMsg);");
    jsLine(10, "return;");
    jsLine(6, "}");
    postForm("oForm", "sValue");
    jsLine(2, "}");
}

void jsfFdrBtnClickUpload() {
    jsLine(2, "function fdr_btn_click_upload(oForm, sMsg) {");
    jsLine(6, "for (var i = 1; i <= 15; i++) {");
    jsLine(10, "if (oForm.elements[\"file\" + i].value != \"\") {");
    jsLine(14, "oForm.submit();");
    jsLine(14, "return;");
    jsLine(10, "}");
    jsLine(6, "}");
    jsLine(6, "alert(sMsg);");
    jsLine(2, "}");
}

void jsfFdrSelectedItem() { selectedPrinter("fdr_selected_item", false); }

void jsfFdrSelectedItems() { selectedPrinter("fdr_selected_items", true); }

void jsfFlsUncheckRemainItems() {
    jsLine(2, "function fls_uncheck_remain_items() {");
    jsLine(6, "var oList = " + std::string(kFolderViewForm) + ";");
    jsLine(6, "var bFirst = true;");
    jsLine(6, "if (oList.ddrlstt.value == \"0\" || oList.ddrlstt.value == \"1\") {");
    jsLine(10, "return;");
    jsLine(6, "}");
    jsLine(6, "for (var i = 0; i < oList.ddrlst.length; i++) {");
    jsLine(10, "if (oList.ddrlst[i].checked) {");
    jsLine(14, "if (bFirst) {");
    jsLine(18, "bFirst = false;");
    jsLine(14, "}");
    jsLine(14, "else {");
    jsLine(18, "oList.ddrlst[i].checked = false;");
    jsLine(14, "}");
    jsLine(10, "}");
    jsLine(6, "}");
    jsLine(2, "}");
}
