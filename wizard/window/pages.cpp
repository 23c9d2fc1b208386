// The window's pages: every control of the fifteen pages and the buttons
// below them, placed in the window's measures.
#include "window.h"

#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>

#include <algorithm>
#include <string>

namespace qvwcfg {

namespace {

// The address a freshly installed web server answers on.
const std::string kLocalRoot = "\"http://localhost/\"";

} // namespace

// Places a wrapping caption box: left is offset by ox_ (the current panel's left edge), top is
// not, and every measure goes through px. copy_label keeps the box's own copy of the converted
// text, so the caller's string may go away after the call.
Fl_Box* WizardWindow::label(int l, int t, int w, int h, std::string_view text, int size, Fl_Font font) {
    auto* b = new Fl_Box(px(ox_ + l), px(t), px(w), px(h));
    b->copy_label(flText(text).c_str());
    b->labelsize(size);
    b->labelfont(font);
    b->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    return b;
}

// Every option sits at the same left of 360 within its panel. As FL_RADIO_BUTTON, choosing one
// turns off the others in the same parent group, so the four options of page 1 and the four of
// page 2 stay two separate choices.
Fl_Round_Button* WizardWindow::option(int t, int w, const char* text) {
    auto* b = new Fl_Round_Button(px(ox_ + 360), px(t), px(w), px(255));
    b->copy_label(flText(text).c_str());
    b->labelsize(kText);
    b->type(FL_RADIO_BUTTON);
    return b;
}

Fl_Input* WizardWindow::box(int l, int t, int w, int h) {
    auto* i = new Fl_Input(px(ox_ + l), px(t), px(w), px(h));
    i->textsize(kText);
    // Each change of a box goes to the texts file, for the tests to know
    // that what they typed has arrived.
    i->when(FL_WHEN_CHANGED);
    // The window itself is the callback's data, so this captureless lambda can stand as a plain
    // FLTK callback and find its window again through the cast.
    i->callback(
        [](Fl_Widget* w, void* self) {
            static_cast<WizardWindow*>(self)->ask(std::string("typed|") + static_cast<Fl_Input*>(w)->value());
        },
        this);
    return i;
}

// The click handler is stored in clicks_, and the button carries its index in that list as
// callback data. An index stays valid when the vector grows and moves its elements, where a
// pointer to the std::function would not; entries must therefore keep their places while the
// buttons live.
WizButton* WizardWindow::button(int l, int t, int w, int h, const char* text, std::function<void()> onClick) {
    auto* b = new WizButton(px(ox_ + l), px(t), px(w), px(h), text);
    clicks_.push_back(std::move(onClick));
    b->callback(clicked, reinterpret_cast<void*>(clicks_.size() - 1));
    owner_ = this;
    return b;
}

// A filled box used as a rule or a bar. std::max keeps each side at least one pixel, so a 15-unit
// rule that px rounds down to zero still shows.
Fl_Box* WizardWindow::line(int l, int t, int w, int h, Fl_Color color) {
    auto* b = new Fl_Box(FL_FLAT_BOX, px(ox_ + l), px(t), std::max(1, px(w)), std::max(1, px(h)), nullptr);
    b->color(color);
    return b;
}

// ox_ is zeroed so the group itself lands at kPanelLeft, then set to kPanelLeft so every control
// built afterwards is placed relative to the panel. An FLTK group becomes the current group when
// it is made, so the controls that follow go into it until the build function calls its end().
// Each panel also gets a hidden label holding its id text, kept per page in idLabels_.
Fl_Group* WizardWindow::panel(int n, const char* id) {
    ox_ = 0;
    auto* g = new Fl_Group(px(kPanelLeft), 0, px(6495), px(4750));
    ox_ = kPanelLeft;
    g->box(FL_NO_BOX);
    panels_[size_t(n)] = g;
    auto* idLabel = label(0, 0, 3000, 255, id);
    idLabel->hide();
    idLabels_[size_t(n)] = idLabel;
    return g;
}

void WizardWindow::title(std::string_view text) { label(120, 240, 6135, 495, text, kTitle, FL_HELVETICA_BOLD); }

Fl_Box* WizardWindow::instruction(std::string_view text, int width, int height) {
    return label(120, 840, width, height, text);
}

// The caption goes at top, the input 360 units lower, and the browse button sits level with the
// input. The input pointer is captured by value, so the button always browses for its own row.
// rowLabel hands the caption back to callers that keep it.
Fl_Input* WizardWindow::folderRow(int top, int labelWidth, Fl_Box*& rowLabel, std::string_view text) {
    rowLabel = label(360, top, labelWidth, 315, text);
    Fl_Input* input = box(600, top + 360, 5295, 315);
    button(6000, top + 360, 375, 375, "...", [this, input] { browse(input); });
    return input;
}

// path is captured as a raw pointer; every call here passes a string literal, so it stays valid
// for the life of the button.
WizButton* WizardWindow::helpButton(int l, int t, int w, const char* text, const char* path) {
    return button(l, t, w, 375, text, [path] { wizard::wcpUrlOpen(Wizard::helpAddress(path)); });
}

// The click goes through act() around the given handler, the same way Back and Next go. Its index
// in clicks_ is the callback data, as in button(). The icon button and its caption are kept
// together in actions_, indexed by icon.
void WizardWindow::actionRow(int top, int labelWidth, Icon icon, const char* text, std::function<void()> onClick) {
    auto* b = new IconButton(px(ox_ + 720), px(top), px(735), px(735), icon, text);
    clicks_.push_back([this, onClick = std::move(onClick)] { act(onClick); });
    b->callback(clicked, reinterpret_cast<void*>(clicks_.size() - 1));
    Fl_Box* l = label(1680, top + 240, labelWidth, 495, text);
    actions_[size_t(icon)] = {b, l};
}

// buildWindow must come first: it makes win_, the current group that the panels are created into.
// buildCommands comes after every page, with ox_ back at zero, so the buttons below the pages
// belong to the window itself and follow the page controls in creation order. win_->end() then
// closes the window group.
void WizardWindow::build() {
    buildWindow();
    buildWelcome();
    buildServerChoices();
    buildInstallApache();
    buildInstallIIS();
    buildInstallOther();
    buildAddress();
    buildFolders();
    buildWritingConfirm();
    buildFinish();
    buildError();
    buildAction();
    buildIPAddressAndPort();
    buildCommands();
    win_->end();
}

// The window and its picture.
void WizardWindow::buildWindow() {
    Fl::scheme("gtk+");
    // Tahoma's place is taken by Nimbus Sans (Debian's fonts-urw-base35):
    // narrow enough that every caption fits the box the page gives it.
    Fl::set_font(FL_HELVETICA, "Nimbus Sans");
    // Both the regular and the bold face are remapped, because titles use FL_HELVETICA_BOLD.
    Fl::set_font(FL_HELVETICA_BOLD, "Nimbus Sans Bold");
    fl_message_title_default(wizard::kCaption);
    fl_message_font(FL_HELVETICA, kText);
    // fl_close names the button of FLTK's message boxes.
    fl_close = "OK";

    win_ = new Dialog<Fl_Double_Window>(px(8300), px(5430), wizard::kCaption);
    // With the minimum and maximum sizes both equal to the first size, the window cannot be
    // resized, which keeps the fixed measures of every page valid.
    win_->size_range(win_->w(), win_->h(), win_->w(), win_->h());
    win_->callback(
        [](Fl_Widget*, void* self) {
            // Escape does not end the wizard; the system's close command does, asking nothing.
            if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
            static_cast<WizardWindow*>(self)->end();
        },
        this);
    // The picture fills the left strip of the window, from 120 to 1455 across.
    new WizardPicture(px(120), px(120), px(1335), px(5175));
}

// Page 0.
void WizardWindow::buildWelcome() {
    panel(0, "0 - Panel Welcome");
    label(120, 600, 6255, 855, "Welcome to the Quorvel Configuration Wizard", kWelcome)
        ->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    label(120, 1680, 6255, 495, "Congratulation! The Quorvel was installed successfully.", kText9);
    // Starts empty; the wrapping label is kept so its text can be set later.
    lblInstruction0_ = label(120, 2280, 6135, 615, "");
    // Closes page 0's group, so the next panel and its controls are not nested inside it.
    panels_[0]->end();
}

// Pages 1 and 2: the web server there is or will be installed.
void WizardWindow::buildServerChoices() {
    panel(1, "1 - Panel ServerExist");
    title("The web server installation information");
    instruction("Select one of the following choices which best indicates whether or not a web server is "
                "installed on this computer, then click on Next to continue.",
                6255);
    optInstalledIIS_ = option(1680, 6015, "MS Internet Information Server (IIS) is installed on this computer");
    optInstalledApache_ = option(2160, 6015, "Apache web server is installed on this computer");
    optInstalledOther_ = option(2640, 6015, "Other brand of web server is installed on this computer");
    optInstalledNothing_ = option(3120, 6015, "No web server is installed on this computer");
    panels_[1]->end();

    panel(2, "2 - Panel ServerInstall");
    title("The web server installing options");
    instruction("Select one of the following options which may match your preference, then click on Next to "
                "continue.",
                6255);
    optInstallingIIS_ = option(1680, 6015, "Installing MS IIS and I have the installation package");
    optInstallingApache_ = option(2160, 6015, "Installing Apache web server");
    optInstallingOther_ =
        option(2640, 6015, "Installing a web server I preferred and I have the installation packge");
    optInstallingAnyone_ = option(3120, 6015, "No preference");
    panels_[2]->end();
}

// Page 3: installing Apache.
void WizardWindow::buildInstallApache() {
    panel(3, "3 - Panel ServerInstallApache");
    title("Installing Apache web server");
    instruction("Apache is the most widely used web server in the world due to its reliability. It's free and "
                "can be running on all MS Windows.",
                6255);
    label(120, 1500, 3975, 315, "You may download Apache from us by click on --> ");
    button(4680, 1440, 1695, 375, "&Download Apache",
           [] { wizard::wcpUrlOpen(Wizard::helpAddress("/download/qvddapache.html")); });
    // The dark rule and the white one directly below it together draw a single etched separator.
    line(120, 1920, 6300, 15, FL_DARK3);
    line(120, 1935, 6300, 15, FL_WHITE);
    label(120, 2160, 6135, 495,
          "During the Apache's installation, you will be asked to enter the domain name and server name.");
    label(120, 2760, 6135, 735,
          "If you don't have a registed domain name and static IP address, a fake domain name, such as "
          "indicated by installation wizard \"quorvel-test.lan\" and \"www.quorvel-test.lan\", can be used.");
    panels_[3]->end();
}

// Page 4: installing IIS.
void WizardWindow::buildInstallIIS() {
    panel(4, "4 - Panel InstallIIS");
    title("Installing MS IIS (Internet Information Server)");
    instruction("Follow the instruction provided by Microsoft to install the MS IIS. After MS IIS installation "
                "completed click on Next to continue.");
    label(120, 1440, 6135, 735,
          "You can quit from Quorvel Configuration Wizard by clicking on Cancel button if the MS IIS "
          "installation requires to quit from all running applications. There will be no data lost at this "
          "point.");
    label(120, 2280, 6135, 555,
          "The MS IIS installation can be tested with a browser using " + kLocalRoot +
              " as a url, the default page should be displayed if the MS IIS has been installed properly.");
    label(120, 2880, 6135, 735,
          "Note: The MS IIS personal version is not recommented because it only supports 5 concurrent "
          "accesses, which is far bellow the capacity of the Quorvel.");
    panels_[4]->end();
}

// Page 5: installing another web server.
void WizardWindow::buildInstallOther() {
    panel(5, "5 - Panel InstallOtherServer");
    title("Installing other web server");
    instruction("Follow the instruction provided by the manufacture to install the web server. After the web "
                "server installation completed click on Next to continue.");
    label(120, 1440, 6135, 735,
          "You can quit from Quorvel Configuration Wizard by clicking on Cancel button if the web server "
          "installation requires to quit from all running applications. There will be no data lost at this "
          "point.");
    label(120, 2280, 6135, 735,
          "The most of web server installation can be tested with a browser using " + kLocalRoot +
              " as a url, the default page should be displayed if the web server has been installed properly.");
    panels_[5]->end();
}

// Page 6: the site's address.
void WizardWindow::buildAddress() {
    panel(6, "6 - Panel AccessQorvel");
    title("The way to access Quorvel through the Web");
    instruction("Quorvel can be configured to be accessed by typing either \"http://site_name\" or "
                "\"http://site_name/qv\" in a browser's address field.");
    label(120, 1440, 6135, 495, "Choose one of the following options, and click on Next to continue.");
    optUrlDefault_ = option(2040, 5895, "through \"http://site_name\" or \"http://site_ip\"");
    optUrlQv_ = option(2520, 5895, "through \"http://site_name/qv\" or \"http://site_ip/qv\"");
    label(120, 3300, 4095, 315, "For more information about these options, click on --> ");
    helpButton(4680, 3240, 1695, "&Help", "/support/qvdocs/qvurl.html");
    panels_[6]->end();
}

// Pages 7, 8 and 9: the folders of Apache, IIS and another web server.
void WizardWindow::buildFolders() {
    const char* foldersInstruction = "Enter the full path for following folders, and click on Next to continue.";
    panel(7, "7 - Panel ApacheFolders");
    title("The folders for document root and scripts");
    instruction(foldersInstruction);
    // The Apache and IIS row captions are made empty, and their boxes are kept so the captions can
    // be set later.
    txtFolderHomeApache_ = folderRow(1440, 5895, lblFolderHomeApache_, "");
    txtFolderScriptsApache_ = folderRow(2520, 5775, lblFolderScriptsApache_, "");
    label(120, 3780, 4455, 315, "For more information about these folders, click on --> ");
    helpButton(4680, 3720, 1695, "&Help", "/support/qvdocs/qvdapch.html");
    panels_[7]->end();

    panel(8, "8 - Panel IISFolders");
    title("The folders for Home and Scripts");
    instruction(foldersInstruction);
    txtFolderHomeIIS_ = folderRow(1440, 5895, lblFolderHomeIIS_, "");
    txtFolderScriptsIIS_ = folderRow(2520, 5775, lblFolderScriptsIIS_, "");
    label(120, 3780, 4455, 315, "For more information about these folders, click on --> ");
    helpButton(4680, 3720, 1695, "&Help", "/support/qvdocs/qvdiis.html");
    panels_[8]->end();

    panel(9, "9 - Panel OthersFolders");
    title("The folders for Home and Scripts");
    instruction(foldersInstruction);
    // One throwaway slot takes both captions of page 9, because their text is fixed here and
    // neither caption is kept.
    Fl_Box* fixed = nullptr;
    txtFolderHomeOthers_ = folderRow(1440, 5895, fixed,
                                     "Enter the full path / name of documnet root, or click on [...] to find it");
    txtFolderScriptsOthers_ = folderRow(
        2520, 5775, fixed, "Enter the full path / name of cgi-bin, or click on the button [...] to find it");
    label(120, 3780, 6135, 315, "Read web server's documnetation to get more information about these folders ");
    panels_[9]->end();
}

// Page 10: the confirmation before the action.
void WizardWindow::buildWritingConfirm() {
    panel(10, "10 - Panel WritingConfirm");
    title("Writing data to disk");
    lblInstruction10_ = instruction("", 6135, 735);
    panels_[10]->end();
}

// Page 11: Finish, with the action's progress.
void WizardWindow::buildFinish() {
    panel(11, "11 - Panel Finish");
    lblFinishDescription_ = label(120, 240, 6135, 495, "", kTitle, FL_HELVETICA_BOLD);
    lblFinishInstruction_ = instruction("", 6135, 615);
    line(360, 1560, 5640, 15, FL_DARK3);   // lineProgressH1
    line(360, 1800, 5655, 15, FL_DARK3);   // lineProgressH2
    line(360, 1560, 15, 240, FL_DARK3);    // Line3lineProgressV1
    line(6000, 1560, 15, 250, FL_DARK3);   // lineProgressV2
    // The progress indicator is a square of 255 units set in the frame's top left corner, in the
    // selection colour.
    lblProgress_ = line(360, 1560, 255, 255, FL_SELECTION_COLOR);
    panels_[11]->end();
}

// Page 12: Error.
void WizardWindow::buildError() {
    panel(12, "12 - Panel Error");
    title("Error");
    lblErrInstruction_ = instruction("", 6135, 855);
    cmdHelpUpgrade_ = helpButton(5160, 1800, 1095, "Help", "/support/qvdocs/qvupgrade.html");
    panels_[12]->end();
}

// Page 13: the actions.
void WizardWindow::buildAction() {
    panel(13, "13 - Panel Action");
    lblDescription13_ = label(120, 240, 6135, 495, "", kTitle, FL_HELVETICA_BOLD);
    // Like the title above it, this starts empty, and the label is kept so its text can be set
    // later.
    lblInstruction13_ = instruction("");
    // In the order of their places, top to bottom, so Tab follows them.
    actionRow(1680, 3495, Icon::Modify, "Modify the current configuration", [this] { wiz_.clickModify(); });
    actionRow(1800, 3495, Icon::New, "Configuration for new installation", [this] { wiz_.clickNew(); });
    actionRow(2520, 3495, Icon::Backup, "Backup the current configuration", [this] { wiz_.clickBackup(); });
    actionRow(3120, 3495, Icon::Upgrade, "Cconfiguration for upgrading", [this] { wiz_.clickUpgrade(); });
    actionRow(3360, 3615, Icon::Delete, "Delete the current configuration", [this] { wiz_.clickDelete(); });
    panels_[13]->end();
}

// Page 14.
void WizardWindow::buildIPAddressAndPort() {
    panel(14, "14 - IP address and Port");
    title("IP Address and Port settings");
    instruction("Enter the IP address and Port settings of your web site, these are optional settings.");
    label(480, 1440, 5175, 315, "Enter the IP address if the web server listen to specified IP address:");
    txtWebsiteIP_ = box(1080, 1800, 4815, 315);
    label(480, 2400, 5295, 315, "Enter the Port if the web server listen to a Port other than 80:");
    txtWebsitePort_ = box(1080, 2760, 4815, 315);
    label(240, 3660, 4095, 315, "For more information about these settings, click on --> ");
    helpButton(4440, 3600, 1695, "Help", "/support/qvdocs/qvwebip.html");
    panels_[14]->end();
}

// The buttons below the pages.
void WizardWindow::buildCommands() {
    ox_ = 0;  // the buttons below the pages
    // Back and Next run through act(), as the action rows do, instead of calling the wizard
    // directly.
    cmdBack_ = button(4560, 4920, 1095, 375, "< &Back", [this] { act([this] { wiz_.back(); }); });
    cmdNext_ = button(5640, 4920, 1095, 375, "&Next >", [this] { act([this] { wiz_.next(); }); });
    // askBox is given the buttons Yes and No, and gets index 1 as its default. Only a result of 0,
    // meaning Yes, ends the wizard; any other answer leaves the wizard running on the same page.
    cmdCancel_ = button(6960, 4920, 1095, 375, "Cancel", [this] {
        // Yes or No, No the default; Escape or closing the box is No too.
        // Focus must not go back to a closed window: without a modern
        // window manager FLTK would show the window again to give it.
        if (askBox("question", wizard::kCancelQuestion, {"&Yes", "&No"}, 1, 1) == 0) {
            end();
            return;
        }
        // Focus is given back to the Cancel button only on this path, where the window stays open.
        cmdCancel_->take_focus();
    });
    // Finish ends the wizard at once, asking nothing, unlike Cancel.
    cmdFinish_ = button(8160, 4920, 1095, 375, "Finish", [this] { end(); });
}

} // namespace qvwcfg
