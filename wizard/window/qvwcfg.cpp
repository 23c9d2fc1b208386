// qvwcfg: the configuration wizard's window. Fifteen pages in one window
// with Back, Next, Cancel and Finish below them; the page flow, the checks
// and the actions are the wizard library's, driven through its Form (the
// controls' values) and its two hooks (messages, repaints).
//
// Measures are twips as the window was designed, at 15 twips a pixel.
//
// QVWCFG_TEXTS=<file> makes the window write the texts of every page it
// shows, every message it asks or tells, and every caption that does not
// fit its box, to that file (for the tests, which check them against the
// page texts).
#include "common/modCmnLog.h"
#include "platform/codepage.h"
#include "platform/desktop.h"
#include "platform/drives.h"
#include "platform/file.h"
#include "platform/program.h"
#include "platform/system.h"
#include "wizard/wizard.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <sstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using wizard::Wizard;

constexpr int px(int twips) { return (twips + 7) / 15; }

// Font sizes in pixels at 96 dots per inch: 8.25 pt, 9 pt, 11.25 pt, 14.25 pt.
constexpr int kText = 11, kText9 = 12, kTitle = 15, kWelcome = 19;

// A label text as FLTK draws it: "@" would start a symbol and "&" marks
// an access key, so both are doubled unless the text carries its key.
std::string flText(std::string_view s, bool accessKey = false) {
    std::string out;
    for (char c : s) {
        out += c;
        if (c == '@' || (c == '&' && !accessKey)) out += c;
    }
    return out;
}

// The text as shown: doubled marks single again, an access key's "&" gone.
std::string shownText(const char* label) {
    std::string out;
    if (!label) return out;
    for (const char* p = label; *p; ++p) {
        if ((*p == '@' || *p == '&') && p[1] == *p) {
            out += *p++;
        } else if (*p != '&') {
            out += *p;
        }
    }
    return out;
}

// A button that Enter presses while it is the default one (its window
// sees to that); it carries a dark frame then. Its access key ("&" in the
// caption) presses it too, with Alt or, where no text box takes the letter,
// without.
class WizButton : public Fl_Button {
public:
    WizButton(int x, int y, int w, int h, const char* text) : Fl_Button(x, y, w, h) {
        copy_label(flText(text, true).c_str());
        labelsize(kText);
    }
    void setDefault(bool on) {
        isDefault_ = on;
        redraw();
    }
    bool isDefault() const { return isDefault_; }
    void draw() override {
        Fl_Button::draw();
        if (isDefault_) fl_rect(x(), y(), w(), h(), FL_BLACK);
    }

private:
    bool isDefault_ = false;
};

// A window whose Enter key presses its default button and nothing else:
// with no default button at work, Enter does nothing (FLTK would move the
// focus on).
template <class Window>
class Dialog : public Window {
public:
    using Window::Window;
    int handle(int event) override {
        const int key = Fl::event_key();
        // Enter comes up from the focused control (no text box here takes it)
        // or, with no control focused, as a shortcut.
        if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && (key == FL_Enter || key == FL_KP_Enter)) {
            if (WizButton* b = defaultButton(this)) b->do_callback();
            return 1;
        }
        return Window::handle(event);
    }

private:
    static WizButton* defaultButton(Fl_Group* g) {
        for (int i = 0; i < g->children(); ++i) {
            Fl_Widget* c = g->child(i);
            if (!c->visible_r() || !c->active_r()) continue;
            if (auto* b = dynamic_cast<WizButton*>(c); b && b->isDefault()) return b;
            if (auto* inner = c->as_group()) {
                if (WizButton* b = defaultButton(inner)) return b;
            }
        }
        return nullptr;
    }
};

// The five action buttons of the Action page: a picture each, no caption.
enum class Icon { New, Upgrade, Modify, Backup, Delete };

class IconButton : public Fl_Button {
public:
    IconButton(int x, int y, int w, int h, Icon icon, const char* name) : Fl_Button(x, y, w, h), icon_(icon) {
        tooltip(name);
    }
    Icon icon() const { return icon_; }
    void draw() override {
        Fl_Button::draw();
        const int cx = x() + w() / 2, cy = y() + h() / 2;
        const Fl_Color ink = active_r() ? FL_BLACK : FL_INACTIVE_COLOR;
        // A sheet of paper, the common ground of the five pictures.
        const int l = cx - 11, t = cy - 14;
        fl_color(active_r() ? FL_WHITE : FL_LIGHT2);
        fl_rectf(l, t, 20, 26);
        fl_color(ink);
        fl_rect(l, t, 20, 26);
        for (int i = 0; i < 4; ++i) fl_line(l + 4, t + 6 + 5 * i, l + 15, t + 6 + 5 * i);
        fl_line_style(FL_SOLID, 3);
        switch (icon_) {
        case Icon::New:  // a green plus
            fl_color(active_r() ? fl_rgb_color(30, 140, 40) : ink);
            fl_line(cx + 8, cy + 2, cx + 8, cy + 14);
            fl_line(cx + 2, cy + 8, cx + 14, cy + 8);
            break;
        case Icon::Upgrade:  // an upward arrow
            fl_color(active_r() ? fl_rgb_color(20, 90, 200) : ink);
            fl_line(cx + 8, cy + 15, cx + 8, cy + 1);
            fl_line(cx + 3, cy + 6, cx + 8, cy + 1);
            fl_line(cx + 13, cy + 6, cx + 8, cy + 1);
            break;
        case Icon::Modify:  // a pencil across the sheet
            fl_color(active_r() ? fl_rgb_color(200, 140, 20) : ink);
            fl_line(cx - 2, cy + 12, cx + 13, cy - 3);
            fl_color(ink);
            fl_line_style(FL_SOLID, 1);
            fl_polygon(cx - 5, cy + 15, cx - 2, cy + 8, cx + 2, cy + 12);
            break;
        case Icon::Backup:  // a box the sheet goes into
            fl_color(active_r() ? fl_rgb_color(120, 80, 40) : ink);
            fl_line_style(FL_SOLID, 2);
            fl_rect(cx - 2, cy + 3, 16, 12);
            fl_line(cx - 2, cy + 8, cx + 14, cy + 8);
            break;
        case Icon::Delete:  // a red cross
            fl_color(active_r() ? fl_rgb_color(200, 30, 30) : ink);
            fl_line(cx + 1, cy + 1, cx + 14, cy + 14);
            fl_line(cx + 14, cy + 1, cx + 1, cy + 14);
            break;
        }
        fl_line_style(0);
    }

private:
    Icon icon_;
};

// The wizard's picture: a server tower beside an open folder under an
// evening sky, drawn here.
class WizardPicture : public Fl_Box {
public:
    WizardPicture(int x, int y, int w, int h) : Fl_Box(FL_FLAT_BOX, x, y, w, h, nullptr) { color(FL_LIGHT3); }
    void draw() override {
        Fl_Box::draw();
        for (int i = 0; i < h(); ++i) {  // sky from deep blue to pale
            const int k = i * 160 / h();
            fl_color(fl_rgb_color(uchar(20 + k / 2), uchar(40 + k), uchar(120 + k / 2)));
            fl_xyline(x(), y() + i, x() + w() - 1);
        }
        const int sx = x() + 14, sy = y() + 120;  // the tower
        fl_color(fl_rgb_color(60, 60, 70));
        fl_rectf(sx, sy, 42, 150);
        for (int i = 0; i < 6; ++i) {
            fl_color(fl_rgb_color(110, 110, 125));
            fl_rectf(sx + 5, sy + 10 + 22 * i, 32, 12);
            fl_color(i % 2 ? fl_rgb_color(80, 220, 90) : fl_rgb_color(240, 180, 40));
            fl_rectf(sx + 30, sy + 14 + 22 * i, 4, 4);
        }
        const int fx = x() + 36, fy = y() + 240;  // the folder in front of it
        fl_color(fl_rgb_color(200, 150, 40));
        fl_rectf(fx, fy, 22, 8);
        fl_color(fl_rgb_color(240, 195, 70));
        fl_rectf(fx, fy + 6, 46, 32);
        fl_color(fl_rgb_color(150, 110, 20));
        fl_rect(fx, fy + 6, 46, 32);
        fl_color(FL_WHITE);  // a "Q" in a ring, the site's sign
        fl_line_style(FL_SOLID, 4);
        fl_arc(x() + w() / 2 - 22, y() + 30, 44, 44, 0, 360);
        fl_line(x() + w() / 2 + 8, y() + 62, x() + w() / 2 + 20, y() + 76);
        fl_line_style(0);
    }
};

// The Yes/No question of Cancel: No is the default, and Escape or closing
// the box answers No too.
bool askYesNo(const std::string& question) {
    Dialog<Fl_Window> box(px(5400), px(1700), wizard::kCaption);
    Fl_Box icon(px(240), px(300), px(480), px(480), "i");
    icon.box(FL_ROUND_UP_BOX);
    icon.labelfont(FL_TIMES_BOLD);
    icon.labelsize(24);
    icon.color(FL_WHITE);
    icon.labelcolor(FL_BLUE);
    Fl_Box text(px(900), px(240), px(4300), px(640));
    text.copy_label(flText(question).c_str());
    text.labelsize(kText);
    text.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    WizButton yes(px(1560), px(1080), px(1095), px(375), "&Yes");
    WizButton no(px(2760), px(1080), px(1095), px(375), "&No");
    no.setDefault(true);
    box.end();
    box.set_modal();
    int answer = 0;  // 0 none yet, 1 yes, 2 no
    yes.callback([](Fl_Widget*, void* a) { *static_cast<int*>(a) = 1; }, &answer);
    no.callback([](Fl_Widget*, void* a) { *static_cast<int*>(a) = 2; }, &answer);
    box.callback([](Fl_Widget*, void* a) { *static_cast<int*>(a) = 2; }, &answer);
    box.show();
    no.take_focus();
    while (answer == 0 && box.shown()) Fl::wait();
    box.hide();
    return answer == 1;
}

class WizardWindow {
public:
    WizardWindow() : wiz_(platform::programFolder()) {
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
        wiz_.start();
        show();
    }

    int run() {
        win_->show();
        writeLayout();
        focusPage();
        const int rc = Fl::run();
        logFlush();
        return rc;
    }

private:
    // ---- building ---------------------------------------------------------

    Fl_Box* label(int l, int t, int w, int h, std::string_view text, int size = kText, Fl_Font font = FL_HELVETICA) {
        auto* b = new Fl_Box(px(ox_ + l), px(t), px(w), px(h));
        b->copy_label(flText(text).c_str());
        b->labelsize(size);
        b->labelfont(font);
        b->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
        return b;
    }
    Fl_Round_Button* option(int t, int w, const char* text) {
        auto* b = new Fl_Round_Button(px(ox_ + 360), px(t), px(w), px(255));
        b->copy_label(flText(text).c_str());
        b->labelsize(kText);
        b->type(FL_RADIO_BUTTON);
        return b;
    }
    Fl_Input* box(int l, int t, int w, int h) {
        auto* i = new Fl_Input(px(ox_ + l), px(t), px(w), px(h));
        i->textsize(kText);
        return i;
    }
    WizButton* button(int l, int t, int w, int h, const char* text, std::function<void()> onClick) {
        auto* b = new WizButton(px(ox_ + l), px(t), px(w), px(h), text);
        clicks_.push_back(std::move(onClick));
        b->callback(clicked, reinterpret_cast<void*>(clicks_.size() - 1));
        owner_ = this;
        return b;
    }
    static void clicked(Fl_Widget*, void* index) { owner_->clicks_[reinterpret_cast<size_t>(index)](); }
    Fl_Box* line(int l, int t, int w, int h, Fl_Color color) {
        auto* b = new Fl_Box(FL_FLAT_BOX, px(ox_ + l), px(t), std::max(1, px(w)), std::max(1, px(h)), nullptr);
        b->color(color);
        return b;
    }
    Fl_Group* panel(int n, const char* id) {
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
    void title(std::string_view text) { label(120, 240, 6135, 495, text, kTitle, FL_HELVETICA_BOLD); }
    Fl_Box* instruction(std::string_view text, int width = 6135, int height = 555) {
        return label(120, 840, width, height, text);
    }
    // A folder row: label, box and its "..." button at the row's top.
    Fl_Input* folderRow(int top, int labelWidth, Fl_Box*& rowLabel, std::string_view text) {
        rowLabel = label(360, top, labelWidth, 315, text);
        Fl_Input* input = box(600, top + 360, 5295, 315);
        button(6000, top + 360, 375, 375, "...", [this, input] { browse(input); });
        return input;
    }
    WizButton* helpButton(int l, int t, int w, const char* text, const char* path) {
        return button(l, t, w, 375, text, [path] { wizard::wcpUrlOpen(Wizard::helpAddress(path)); });
    }

    void build() {
        Fl::scheme("gtk+");
        // Tahoma's place is taken by Nimbus Sans (Debian's fonts-urw-base35):
        // narrow enough that every caption fits the box the page gives it.
        Fl::set_font(FL_HELVETICA, "Nimbus Sans");
        Fl::set_font(FL_HELVETICA_BOLD, "Nimbus Sans Bold");
        fl_message_title_default(wizard::kCaption);
        fl_message_font(FL_HELVETICA, kText);
        fl_close = "OK";

        win_ = new Dialog<Fl_Double_Window>(px(8300), px(5430), wizard::kCaption);
        win_->size_range(win_->w(), win_->h(), win_->w(), win_->h());
        win_->callback(
            [](Fl_Widget*, void* self) {
                // Escape does not end the wizard; the system's close command does, asking nothing.
                if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
                static_cast<WizardWindow*>(self)->end();
            },
            this);
        new WizardPicture(px(120), px(120), px(1335), px(5175));

        panel(0, "0 - Panel Welcome");
        label(120, 600, 6255, 855, "Welcome to the Quorvel Configuration Wizard", kWelcome)
            ->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
        label(120, 1680, 6255, 495, "Congratulation! The Quorvel was installed successfully.", kText9);
        lblInstruction0_ = label(120, 2280, 6135, 615, "");
        panels_[0]->end();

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

        panel(3, "3 - Panel ServerInstallApache");
        title("Installing Apache web server");
        instruction("Apache is the most widely used web server in the world due to its reliability. It's free and "
                    "can be running on all MS Windows.",
                    6255);
        label(120, 1500, 3975, 315, "You may download Apache from us by click on --> ");
        button(4680, 1440, 1695, 375, "&Download Apache",
               [] { wizard::wcpUrlOpen(Wizard::helpAddress("/download/qvddapache.html")); });
        line(120, 1920, 6300, 15, FL_DARK3);
        line(120, 1935, 6300, 15, FL_WHITE);
        label(120, 2160, 6135, 495,
              "During the Apache's installation, you will be asked to enter the domain name and server name.");
        label(120, 2760, 6135, 735,
              "If you don't have a registed domain name and static IP address, a fake domain name, such as "
              "indicated by installation wizard \"quorvel-test.lan\" and \"www.quorvel-test.lan\", can be used.");
        panels_[3]->end();

        const std::string localRoot = "\"http://localhost/\"";
        panel(4, "4 - Panel InstallIIS");
        title("Installing MS IIS (Internet Information Server)");
        instruction("Follow the instruction provided by Microsoft to install the MS IIS. After MS IIS installation "
                    "completed click on Next to continue.");
        label(120, 1440, 6135, 735,
              "You can quit from Quorvel Configuration Wizard by clicking on Cancel button if the MS IIS "
              "installation requires to quit from all running applications. There will be no data lost at this "
              "point.");
        label(120, 2280, 6135, 555,
              "The MS IIS installation can be tested with a browser using " + localRoot +
                  " as a url, the default page should be displayed if the MS IIS has been installed properly.");
        label(120, 2880, 6135, 735,
              "Note: The MS IIS personal version is not recommented because it only supports 5 concurrent "
              "accesses, which is far bellow the capacity of the Quorvel.");
        panels_[4]->end();

        panel(5, "5 - Panel InstallOtherServer");
        title("Installing other web server");
        instruction("Follow the instruction provided by the manufacture to install the web server. After the web "
                    "server installation completed click on Next to continue.");
        label(120, 1440, 6135, 735,
              "You can quit from Quorvel Configuration Wizard by clicking on Cancel button if the web server "
              "installation requires to quit from all running applications. There will be no data lost at this "
              "point.");
        label(120, 2280, 6135, 735,
              "The most of web server installation can be tested with a browser using " + localRoot +
                  " as a url, the default page should be displayed if the web server has been installed properly.");
        panels_[5]->end();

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

        const char* foldersInstruction = "Enter the full path for following folders, and click on Next to continue.";
        panel(7, "7 - Panel ApacheFolders");
        title("The folders for document root and scripts");
        instruction(foldersInstruction);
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
        Fl_Box* fixed = nullptr;
        txtFolderHomeOthers_ = folderRow(1440, 5895, fixed,
                                         "Enter the full path / name of documnet root, or click on [...] to find it");
        txtFolderScriptsOthers_ = folderRow(
            2520, 5775, fixed, "Enter the full path / name of cgi-bin, or click on the button [...] to find it");
        label(120, 3780, 6135, 315, "Read web server's documnetation to get more information about these folders ");
        panels_[9]->end();

        panel(10, "10 - Panel WritingConfirm");
        title("Writing data to disk");
        lblInstruction10_ = instruction("", 6135, 735);
        panels_[10]->end();

        panel(11, "11 - Panel Finish");
        lblFinishDescription_ = label(120, 240, 6135, 495, "", kTitle, FL_HELVETICA_BOLD);
        lblFinishInstruction_ = instruction("", 6135, 615);
        line(360, 1560, 5640, 15, FL_DARK3);   // lineProgressH1
        line(360, 1800, 5655, 15, FL_DARK3);   // lineProgressH2
        line(360, 1560, 15, 240, FL_DARK3);    // Line3lineProgressV1
        line(6000, 1560, 15, 250, FL_DARK3);   // lineProgressV2
        lblProgress_ = line(360, 1560, 255, 255, FL_SELECTION_COLOR);
        panels_[11]->end();

        panel(12, "12 - Panel Error");
        title("Error");
        lblErrInstruction_ = instruction("", 6135, 855);
        cmdHelpUpgrade_ = helpButton(5160, 1800, 1095, "Help", "/support/qvdocs/qvupgrade.html");
        panels_[12]->end();

        panel(13, "13 - Panel Action");
        lblDescription13_ = label(120, 240, 6135, 495, "", kTitle, FL_HELVETICA_BOLD);
        lblInstruction13_ = instruction("");
        // In the order of their places, top to bottom, so Tab follows them.
        actionRow(1680, 3495, Icon::Modify, "Modify the current configuration", [this] { wiz_.clickModify(); });
        actionRow(1800, 3495, Icon::New, "Configuration for new installation", [this] { wiz_.clickNew(); });
        actionRow(2520, 3495, Icon::Backup, "Backup the current configuration", [this] { wiz_.clickBackup(); });
        actionRow(3120, 3495, Icon::Upgrade, "Cconfiguration for upgrading", [this] { wiz_.clickUpgrade(); });
        actionRow(3360, 3615, Icon::Delete, "Delete the current configuration", [this] { wiz_.clickDelete(); });
        panels_[13]->end();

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

        ox_ = 0;  // the buttons below the pages
        cmdBack_ = button(4560, 4920, 1095, 375, "< &Back", [this] { act([this] { wiz_.back(); }); });
        cmdNext_ = button(5640, 4920, 1095, 375, "&Next >", [this] { act([this] { wiz_.next(); }); });
        cmdCancel_ = button(6960, 4920, 1095, 375, "Cancel", [this] {
            ask(std::string("question|") + wizard::kCancelQuestion);
            // Focus must not go back to a closed window: without a modern
            // window manager FLTK would show the window again to give it.
            if (askYesNo(wizard::kCancelQuestion)) {
                end();
                return;
            }
            cmdCancel_->take_focus();
        });
        cmdFinish_ = button(8160, 4920, 1095, 375, "Finish", [this] { end(); });
        win_->end();
    }

    void actionRow(int top, int labelWidth, Icon icon, const char* text, std::function<void()> onClick) {
        auto* b = new IconButton(px(ox_ + 720), px(top), px(735), px(735), icon, text);
        clicks_.push_back([this, onClick = std::move(onClick)] { act(onClick); });
        b->callback(clicked, reinterpret_cast<void*>(clicks_.size() - 1));
        Fl_Box* l = label(1680, top + 240, labelWidth, 495, text);
        actions_[size_t(icon)] = {b, l};
    }

    // Yes to Cancel, Finish or the system's close command: the window goes
    // and the program ends.
    void end() {
        win_->hide();
    }

    // ---- the controls and the wizard's Form ---------------------------------

    // A click on Back, Next or an action button: the controls' values go to
    // the wizard, its handler runs, and what it changed comes back.
    void act(const std::function<void()>& handler) {
        const int16_t before = wiz_.page();
        pullForm();
        handler();
        show();
        if (wiz_.page() != before) focusPage();
    }

    // Each option button and text box with the Form value it shows.
    std::array<std::pair<Fl_Round_Button*, bool wizard::Form::*>, 10> options() const {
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
    std::array<std::pair<Fl_Input*, std::string wizard::Form::*>, 8> boxes() const {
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
    void pullForm() {
        auto& f = wiz_.form;
        for (const auto& [control, value] : options()) f.*value = control->value();
        size_t i = 0;
        for (const auto& [control, value] : boxes()) {
            const bool folder = i++ < 6;
            f.*value = folder ? wizard::wcpFolderFromBox(control->value()) : platform::utf8ToAnsi(control->value());
        }
    }

    static void setText(Fl_Box* b, const std::string& text) {
        const std::string t = flText(wizard::wcpShownText(text));
        if (!b->label() || t != b->label()) b->copy_label(t.c_str());
    }
    static void setValue(Fl_Input* i, const std::string& value) {
        const std::string text = wizard::wcpShownText(value);
        if (text != i->value()) i->value(text.c_str());
    }

    // The wizard's Form into the controls, the buttons and the shown page.
    void show() {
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
        win_->redraw();
        writeTexts();
    }

    // Keyboard focus to the first control of the shown page, else to the
    // default button.
    void focusPage() {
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
    void browse(Fl_Input* input) {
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

    void tell(const std::string& message) {
        const std::string text = wizard::wcpShownText(message);
        ask("message|" + text);
        Fl_Widget* had = Fl::focus();
        fl_message("%s", text.c_str());
        if (had) had->take_focus();  // back where the user was
    }

    // ---- the texts of the shown page, for the tests ---------------------------

    void ask(const std::string& line) {
        if (textsLog_) textsLog_.write(line + '\n');
    }

    // How much room a control's caption needs beyond its box, as FLTK will
    // draw it at the chosen font: a wrapping label needs as many lines as
    // its box is high, a button's or option's caption one line within its
    // width. "" when it fits.
    static std::string overflow(Fl_Widget* c) {
        if (!c->label() || !*c->label() || c->labeltype() != FL_NORMAL_LABEL) return "";
        if (dynamic_cast<Fl_Button*>(c)) {
            int w = 0, h = 0;
            c->measure_label(w, h);
            // An option's round mark and the gap after it come off its width.
            const int room = c->w() - (dynamic_cast<Fl_Round_Button*>(c) ? c->h() + 6 : 6);
            if (w <= room) return "";
            return "width " + std::to_string(w) + " > " + std::to_string(room);
        }
        // A left-aligned label is drawn 3 pixels in from either side.
        int w = c->w() - ((c->align() & FL_ALIGN_LEFT) ? 6 : 0), h = 0;
        c->measure_label(w, h);
        if (h <= c->h()) return "";
        return "height " + std::to_string(h) + " > " + std::to_string(c->h());
    }

    // The texts file's line for a control of a page ("-" below the pages)
    // whose caption does not fit its box; "" when it fits.
    static std::string overflowLine(const std::string& page, Fl_Widget* c) {
        const std::string why = overflow(c);
        return why.empty() ? why : "overflow|" + page + '|' + shownText(c->label()) + '|' + why + '\n';
    }

    // Every control of every page whose caption does not fit its box.
    void writeLayout() {
        if (!textsLog_) return;
        std::string out;
        for (int n = 0; n < 15; ++n) {
            Fl_Group* g = panels_[size_t(n)];
            for (int i = 0; i < g->children(); ++i)
                if (g->child(i) != idLabels_[size_t(n)]) out += overflowLine(std::to_string(n), g->child(i));
        }
        for (WizButton* b : {cmdBack_, cmdNext_, cmdCancel_, cmdFinish_}) out += overflowLine("-", b);
        textsLog_.write(out);
    }

    void writeTexts() {
        if (!textsLog_) return;
        Fl::flush();  // what the dump says is on the screen
        std::ostringstream out;
        const int16_t page = wiz_.page();
        out << "page " << page << '\n';
        Fl_Group* g = panels_[size_t(page)];
        for (int i = 0; i < g->children(); ++i) {
            Fl_Widget* c = g->child(i);
            if (!c->visible()) continue;
            out << overflowLine(std::to_string(page), c);
            if (auto* in = dynamic_cast<Fl_Input*>(c)) {
                out << "box|" << in->value() << '\n';
            } else if (auto* r = dynamic_cast<Fl_Round_Button*>(c)) {
                out << "option|" << shownText(r->label()) << '|' << int(r->value()) << '\n';
            } else if (auto* ib = dynamic_cast<IconButton*>(c)) {
                out << "action|" << ib->tooltip() << '|' << (ib->active() ? 1 : 0) << '\n';
            } else if (auto* b = dynamic_cast<Fl_Button*>(c)) {
                out << "button|" << shownText(b->label()) << '\n';
            } else if (c->label() && *c->label()) {
                out << "label|" << shownText(c->label()) << '\n';
            }
        }
        for (WizButton* b : {cmdBack_, cmdNext_, cmdCancel_, cmdFinish_}) {
            out << "command|" << shownText(b->label()) << '|' << (b->visible() ? 1 : 0) << '|'
                      << (b->active() ? 1 : 0) << '|' << (b->isDefault() ? 1 : 0) << '|' << b->x() << '\n';
        }
        out << "end\n";
        textsLog_.write(out.str());
    }

    // Controls are placed in the window's measures; those of a page are
    // given from the page's left edge.
    static constexpr int kPanelLeft = 1560;
    int ox_ = 0;
    Wizard wiz_;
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

} // namespace

int main() {
    WizardWindow window;
    return window.run();
}
