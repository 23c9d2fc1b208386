// qvwcfg: the configuration wizard's window. Fifteen pages in one window
// with Back, Next, Cancel and Finish below them; the page flow, the checks
// and the actions are the wizard library's, driven through its Form (the
// controls' values) and its two hooks (messages, repaints).
//
// QVWCFG_TEXTS=<file> makes the window write the texts of every page it
// shows, every message it asks or tells, and every caption that does not
// fit its box, to that file (for the tests, which check them against the
// page texts).
#include "window.h"

#include "common/modCmnLog.h"
#include "platform/codepage.h"
#include "platform/drives.h"
#include "platform/program.h"
#include "platform/system.h"

#include <FL/Fl_File_Chooser.H>
#include <FL/fl_ask.H>

#include <algorithm>
#include <cstdint>

namespace qvwcfg {

WizardWindow::WizardWindow() : wiz_(platform::programFolder()) {
    const auto texts = platform::environment("QVWCFG_TEXTS");
    if (texts && !texts->empty()) {
        if (auto path = platform::toWindowsPath(*texts)) textsLog_ = platform::fs::openForAppend(*path);
    }
    build();
    Wizard::Hooks hooks;
    hooks.message = [this](const std::string& text) { tell(text); };
    hooks.repaint = [this] {
        show();
        Fl::check();
    };
    wiz_.setHooks(std::move(hooks));
    wiz_.setClosedCheck([this] { return closed_; });
    wiz_.start();
    show();
}

int WizardWindow::run() {
    win_->show();
    writeLayout();
    focusPage();
    const int rc = Fl::run();
    logFlush();
    return rc;
}

void WizardWindow::end() {
    closed_ = true;
    win_->hide();
}

// A click on Back, Next or an action button: the controls' values go to
// the wizard, its handler runs, and what it changed comes back.
void WizardWindow::act(const std::function<void()>& handler) {
    pullForm();
    handler();
    show();
}

// Each option button and text box with the Form value it shows.
std::array<std::pair<Fl_Round_Button*, bool wizard::Form::*>, 10> WizardWindow::options() const {
    using F = wizard::Form;
    return {{{optInstalledIIS_, &F::optInstalledIIS},
             {optInstalledApache_, &F::optInstalledApache},
             {optInstalledOther_, &F::optInstalledOther},
             {optInstalledNothing_, &F::optInstalledNothing},
             {optInstallingIIS_, &F::optInstallingIIS},
             {optInstallingApache_, &F::optInstallingApache},
             {optInstallingOther_, &F::optInstallingOther},
             {optInstallingAnyone_, &F::optInstallingAnyone},
             {optUrlDefault_, &F::optUrlDefault},
             {optUrlQv_, &F::optUrlQv}}};
}

std::array<std::pair<Fl_Input*, std::string wizard::Form::*>, 8> WizardWindow::boxes() const {
    using F = wizard::Form;
    return {{{txtFolderHomeApache_, &F::txtFolderHomeApache},
             {txtFolderScriptsApache_, &F::txtFolderScriptsApache},
             {txtFolderHomeIIS_, &F::txtFolderHomeIIS},
             {txtFolderScriptsIIS_, &F::txtFolderScriptsIIS},
             {txtFolderHomeOthers_, &F::txtFolderHomeOthers},
             {txtFolderScriptsOthers_, &F::txtFolderScriptsOthers},
             {txtWebsiteIP_, &F::txtWebsiteIP},
             {txtWebsitePort_, &F::txtWebsitePort}}};
}

// The boxes show UTF-8; the wizard takes ANSI, and a folder typed in a
// box is read as a picked one is.
void WizardWindow::pullForm() {
    auto& f = wiz_.form;
    for (const auto& [control, value] : options()) f.*value = control->value();
    size_t i = 0;
    for (const auto& [control, value] : boxes()) {
        const bool folder = i++ < 6;
        f.*value = folder ? wizard::wcpFolderFromBox(control->value()) : platform::utf8ToAnsi(control->value());
    }
}

void WizardWindow::setText(Fl_Box* b, const std::string& text) {
    const std::string t = flText(wizard::wcpShownText(text));
    if (!b->label() || t != b->label()) b->copy_label(t.c_str());
}
void WizardWindow::setValue(Fl_Input* i, const std::string& value) {
    const std::string text = wizard::wcpShownText(value);
    if (text != i->value()) i->value(text.c_str());
}

// The wizard's Form into the controls, the buttons and the shown page.
void WizardWindow::show() {
    const auto& f = wiz_.form;
    for (const auto& [control, value] : options()) control->value(f.*value);
    for (const auto& [control, value] : boxes()) setValue(control, f.*value);
    setText(lblFolderHomeApache_, f.lblFolderHomeApache);
    setText(lblFolderScriptsApache_, f.lblFolderScriptsApache);
    setText(lblFolderHomeIIS_, f.lblFolderHomeIIS);
    setText(lblFolderScriptsIIS_, f.lblFolderScriptsIIS);
    setText(lblInstruction0_, f.lblInstruction0);
    setText(lblDescription13_, f.lblDescription13);
    setText(lblInstruction13_, f.lblInstruction13);
    setText(lblInstruction10_, f.lblInstruction10);
    setText(lblErrInstruction_, f.lblErrInstruction);
    setText(lblFinishDescription_, f.lblFinishDescription);
    setText(lblFinishInstruction_, f.lblFinishInstruction);
    lblProgress_->size(std::max(1, px(int(f.progressWidth))), lblProgress_->h());
    const std::array<const wizard::ActionButton*, 5> states{&f.cmdNew, &f.cmdUpgrade, &f.cmdModify,
                                                            &f.cmdBackup, &f.cmdDelete};
    for (size_t i = 0; i < states.size(); ++i) {
        auto [b, l] = actions_[i];
        states[i]->enabled ? b->activate() : b->deactivate();
        states[i]->visible ? b->show() : b->hide();
        states[i]->labelVisible ? l->show() : l->hide();
    }
    f.cmdHelpUpgradeVisible ? cmdHelpUpgrade_->show() : cmdHelpUpgrade_->hide();
    cmdFinish_->position(px(f.finishAtNext ? 5640 : 8160), cmdFinish_->y());

    const wizard::Buttons b = wiz_.buttons();
    const auto apply = [](WizButton* w, const wizard::ButtonState& s) {
        s.enabled ? w->activate() : w->deactivate();
        w->setDefault(s.isDefault);
        s.visible ? w->show() : w->hide();
    };
    apply(cmdNext_, b.next);
    apply(cmdBack_, b.back);
    apply(cmdCancel_, b.cancel);
    apply(cmdFinish_, b.finish);

    const int16_t page = wiz_.page();
    for (int n = 0; n < 15; ++n) {
        if (n == page) {
            panels_[size_t(n)]->activate();
            panels_[size_t(n)]->show();
        } else {
            panels_[size_t(n)]->deactivate();
            panels_[size_t(n)]->hide();
        }
    }
    // A page that has just come takes the keys before it is told shown:
    // a key pressed from then on goes to it.
    if (page != focusedPage_ && win_->shown()) focusPage();
    win_->redraw();
    writeTexts();
}

// Keyboard focus to the first control of the shown page, else to the
// default button.
void WizardWindow::focusPage() {
    focusedPage_ = wiz_.page();
    Fl_Group* g = panels_[size_t(wiz_.page())];
    for (int i = 0; i < g->children(); ++i) {
        Fl_Widget* c = g->child(i);
        if (c->visible() && c->active() && (dynamic_cast<Fl_Input*>(c) || dynamic_cast<Fl_Button*>(c))) {
            c->take_focus();
            return;
        }
    }
    for (WizButton* b : {cmdNext_, cmdFinish_})
        if (b->isDefault() && b->visible()) b->take_focus();
}

// A "..." button: the folder picked goes into the box in its drive form;
// one under no drive, or none, leaves the box as it was.
void WizardWindow::browse(Fl_Input* input) {
    ask("chooser|Choose a directory from the list.");
    Fl_Widget* had = Fl::focus();
    const std::string start = platform::folderPickerStart();
    const char* chosen = fl_dir_chooser("Choose a directory from the list.", start.c_str(), 0);
    if (had) had->take_focus();
    // The chosen folder is read as a typed one is.
    if (chosen && *chosen) {
        if (auto windows = platform::windowsPathFromEntered(chosen)) setValue(input, *windows);
    }
    writeTexts();
}

int WizardWindow::askBox(const char* kind, const std::string& text, const std::vector<const char*>& buttons,
                         int defaultAnswer, int closeAnswer) {
    ask(kind + ('|' + text));
    return messageBox(text, buttons, defaultAnswer, closeAnswer, [this](const MessageBoxLayout& at) {
        // The screen, the box on it, and its first button in the box.
        std::string line = "messagebox|" + std::to_string(Fl::w()) + 'x' + std::to_string(Fl::h());
        for (const auto& r : {MessageBoxLayout::Rect{at.x, at.y, at.w, at.h}, at.buttons.front()})
            line += '|' + std::to_string(r.x) + ',' + std::to_string(r.y) + ',' + std::to_string(r.w) + ',' +
                    std::to_string(r.h);
        ask(line);
    });
}

void WizardWindow::tell(const std::string& message) {
    Fl_Widget* had = Fl::focus();
    askBox("message", wizard::wcpShownText(message), {"OK"}, 0, 0);
    if (had) had->take_focus();  // back where the user was
}

} // namespace qvwcfg

int main() {
    qvwcfg::WizardWindow window;
    return window.run();
}
