// The configuration wizard's window: fifteen pages in one window with Back,
// Next, Cancel and Finish below them. The page flow, the checks and the
// actions are the wizard library's, driven through its Form (the controls'
// values) and its two hooks (messages, repaints).
//
// The window is built in pages.cpp, kept in step with the wizard's Form in
// qvwcfg.cpp, and its texts are written for the tests in texts.cpp.
#pragma once

#include "widgets.h"

#include "platform/file.h"
#include "wizard/wizard.h"

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Round_Button.H>

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvwcfg {

using wizard::Wizard;

class WizardWindow {
public:
    WizardWindow();
    int run();

private:
    // ---- building (pages.cpp) ----------------------------------------------

    Fl_Box* label(int l, int t, int w, int h, std::string_view text, int size = kText, Fl_Font font = FL_HELVETICA);
    Fl_Round_Button* option(int t, int w, const char* text);
    Fl_Input* box(int l, int t, int w, int h);
    WizButton* button(int l, int t, int w, int h, const char* text, std::function<void()> onClick);
    static void clicked(Fl_Widget*, void* index) { owner_->clicks_[reinterpret_cast<size_t>(index)](); }
    Fl_Box* line(int l, int t, int w, int h, Fl_Color color);
    Fl_Group* panel(int n, const char* id);
    void title(std::string_view text);
    Fl_Box* instruction(std::string_view text, int width = 6135, int height = 555);
    // A folder row: label, box and its "..." button at the row's top.
    Fl_Input* folderRow(int top, int labelWidth, Fl_Box*& rowLabel, std::string_view text);
    WizButton* helpButton(int l, int t, int w, const char* text, const char* path);
    void actionRow(int top, int labelWidth, Icon icon, const char* text, std::function<void()> onClick);

    // The window, then its pages in their order, then the buttons below them.
    void build();
    void buildWindow();
    void buildWelcome();
    void buildServerChoices();
    void buildInstallApache();
    void buildInstallIIS();
    void buildInstallOther();
    void buildAddress();
    void buildFolders();
    void buildWritingConfirm();
    void buildFinish();
    void buildError();
    void buildAction();
    void buildIPAddressAndPort();
    void buildCommands();

    // ---- the controls and the wizard's Form (qvwcfg.cpp) ---------------------

    // Yes to Cancel, Finish or the system's close command: the window goes
    // and the program ends; an action still waiting for another wizard
    // then runs nothing.
    void end();
    void act(const std::function<void()>& handler);
    std::array<std::pair<Fl_Round_Button*, bool wizard::Form::*>, 10> options() const;
    std::array<std::pair<Fl_Input*, std::string wizard::Form::*>, 8> boxes() const;
    void pullForm();
    static void setText(Fl_Box* b, const std::string& text);
    static void setValue(Fl_Input* i, const std::string& value);
    void show();
    void focusPage();
    void browse(Fl_Input* input);
    // A message box (messageBox) whose kind and text, and then where it
    // lies, go to the texts file; the index of the button pressed.
    int askBox(const char* kind, const std::string& text, const std::vector<const char*>& buttons,
               int defaultAnswer, int closeAnswer);
    void tell(const std::string& message);

    // ---- the texts of the shown page, for the tests (texts.cpp) ---------------

    void ask(const std::string& line);
    static std::string overflow(Fl_Widget* c);
    static std::string overflowLine(const std::string& page, Fl_Widget* c);
    void writeLayout();
    void writeTexts();

    // Controls are placed in the window's measures; those of a page are
    // given from the page's left edge.
    static constexpr int kPanelLeft = 1560;
    int ox_ = 0;
    Wizard wiz_;
    int16_t focusedPage_ = -1;
    bool closed_ = false;  // the window was closed: nothing more runs  // the page whose control took the keys last
    platform::File textsLog_;
    static inline WizardWindow* owner_ = nullptr;
    std::vector<std::function<void()>> clicks_;
    Fl_Double_Window* win_ = nullptr;
    std::array<Fl_Group*, 15> panels_{};
    std::array<Fl_Box*, 15> idLabels_{};
    std::array<std::pair<IconButton*, Fl_Box*>, 5> actions_{};
    Fl_Round_Button *optInstalledIIS_, *optInstalledApache_, *optInstalledOther_, *optInstalledNothing_;
    Fl_Round_Button *optInstallingIIS_, *optInstallingApache_, *optInstallingOther_, *optInstallingAnyone_;
    Fl_Round_Button *optUrlDefault_, *optUrlQv_;
    Fl_Input *txtFolderHomeApache_, *txtFolderScriptsApache_, *txtFolderHomeIIS_, *txtFolderScriptsIIS_;
    Fl_Input *txtFolderHomeOthers_, *txtFolderScriptsOthers_, *txtWebsiteIP_, *txtWebsitePort_;
    Fl_Box *lblFolderHomeApache_, *lblFolderScriptsApache_, *lblFolderHomeIIS_, *lblFolderScriptsIIS_;
    Fl_Box *lblInstruction0_, *lblDescription13_, *lblInstruction13_, *lblInstruction10_, *lblErrInstruction_;
    Fl_Box *lblFinishDescription_, *lblFinishInstruction_, *lblProgress_;
    WizButton *cmdHelpUpgrade_, *cmdBack_, *cmdNext_, *cmdCancel_, *cmdFinish_;
};

} // namespace qvwcfg
