// The wizard window's own widgets: measures and fonts, caption texts as
// FLTK draws them, the buttons (with a default one that Enter presses), the
// action pictures, the wizard's picture, and the message boxes.
//
// Measures are twips as the window was designed, at 15 twips a pixel.
#pragma once

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qvwcfg {

constexpr int px(int twips) { return (twips + 7) / 15; }

// Font sizes in pixels at 96 dots per inch: 8.25 pt, 9 pt, 11.25 pt, 14.25 pt.
constexpr int kText = 11, kText9 = 12, kTitle = 15, kWelcome = 19;

// A label text as FLTK draws it: "@" would start a symbol and "&" marks
// an access key, so both are doubled unless the text carries its key.
std::string flText(std::string_view s, bool accessKey = false);

// The text as shown: doubled marks single again, an access key's "&" gone.
std::string shownText(const char* label);

// A button that Enter presses while it is the default one (its window
// sees to that); it carries a dark frame then. Its access key ("&" in the
// caption) presses it too, with Alt or, where no text box takes the letter,
// without.
class WizButton : public Fl_Button {
public:
    WizButton(int x, int y, int w, int h, const char* text);
    void setDefault(bool on) {
        isDefault_ = on;
        redraw();
    }
    bool isDefault() const { return isDefault_; }
    void draw() override;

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
    void draw() override;

private:
    Icon icon_;
};

// The wizard's picture: a server tower beside an open folder under an
// evening sky, drawn here.
class WizardPicture : public Fl_Box {
public:
    WizardPicture(int x, int y, int w, int h) : Fl_Box(FL_FLAT_BOX, x, y, w, h, nullptr) { color(FL_LIGHT3); }
    void draw() override;
};

// A text in lines no wider than width pixels at the font size: cut after
// the last blank that lets a line fit, or within a word that fits no line;
// the text's own line breaks are kept.
std::vector<std::string> wrapLines(const std::string& text, int width, int size);

// Where a message box and its buttons lie on the screen, in pixels.
struct MessageBoxLayout {
    struct Rect {
        int x, y, w, h;
    };
    int x = 0, y = 0, w = 0, h = 0;
    std::vector<Rect> buttons;
};

// A message box captioned as the wizard, with its information icon, the
// text (UTF-8) and a row of buttons (captions with their access keys),
// centred on the screen and never larger than it: the text is wrapped to
// the box, and what does not fit the screen's height is cut with an
// ellipsis. Enter presses the default button (which has the focus); Escape
// or closing the box gives closeAnswer. shown, when given, learns where the
// box lies once it shows. The index of the button pressed.
int messageBox(const std::string& text, const std::vector<const char*>& buttons, int defaultAnswer,
               int closeAnswer, const std::function<void(const MessageBoxLayout&)>& shown = {});


} // namespace qvwcfg
