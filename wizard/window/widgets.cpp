/*
 * Helpers for the FLTK controls and the message box. flText escapes captions so that FLTK draws
 * '@' (its symbol marker) and '&' (its shortcut marker) as plain characters, and shownText turns
 * such a caption back into the text on screen. WizButton, IconButton and WizardPicture draw their
 * own looks on top of the base FLTK drawing. wrapLines breaks text into lines by pixel width.
 * messageBox uses it to size a modal box, then runs FLTK's event loop until a button or a close
 * sets the answer.
 */
#include "widgets.h"

#include "wizard/wizard.h"

#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <memory>

namespace qvwcfg {

std::string flText(std::string_view s, bool accessKey) {
    std::string out;
    for (char c : s) {
        out += c;
        // With accessKey set, a single '&' stays as it is, so FLTK underlines the next character
        // as the shortcut; '@' is always doubled.
        if (c == '@' || (c == '&' && !accessKey)) out += c;
    }
    return out;
}

std::string shownText(const char* label) {
    std::string out;
    if (!label) return out;
    for (const char* p = label; *p; ++p) {
        // Undoes flText: a doubled '@' or '&' gives one, and a lone '&' (a shortcut mark) is
        // dropped. For example, "Save &&&Exit" gives "Save &Exit".
        if ((*p == '@' || *p == '&') && p[1] == *p) {
            out += *p++;
        } else if (*p != '&') {
            out += *p;
        }
    }
    return out;
}

WizButton::WizButton(int x, int y, int w, int h, const char* text) : Fl_Button(x, y, w, h) {
    // The caption keeps its '&' shortcut marks, and copy_label lets the button own the escaped
    // string.
    copy_label(flText(text, true).c_str());
    labelsize(kText);
}

void WizButton::draw() {
    Fl_Button::draw();
    // A black frame marks the button the wizard has made the default.
    if (isDefault_) fl_rect(x(), y(), w(), h(), FL_BLACK);
}

void IconButton::draw() {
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
        // The pencil's tip is drawn at line width 1 after its width-3 shaft.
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
    // The line style would otherwise carry over into whatever FLTK draws next.
    fl_line_style(0);
}

void WizardPicture::draw() {
    Fl_Box::draw();
    for (int i = 0; i < h(); ++i) {  // sky from deep blue to pale
        // k runs from 0 to 159 down the box. With a height of 320, row 160 gives k = 80 and the
        // colour (60, 120, 160).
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
        // Six slots 22 pixels apart, each with a light that alternates amber and green.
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

// An empty text gives no lines, and a final '\n' adds no empty line after it.
std::vector<std::string> wrapLines(const std::string& text, int width, int size) {
    fl_font(FL_HELVETICA, size);
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < text.size()) {
        const size_t newline = text.find('\n', from);
        const size_t end = newline == std::string::npos ? text.size() : newline;
        if (from == end) lines.emplace_back();  // an empty line of the text
        // One line of the text: as many characters as fit, cut after the
        // last blank among them, or within a word too long for a line.
        while (from < end) {
            size_t fit = from, blank = std::string::npos;
            for (size_t at = from; at < end;) {
                size_t next = at + 1;
                while (next < end && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
                // The width is measured for the whole run from the line's start, so kerning and
                // spacing are counted as drawn.
                if (fl_width(text.data() + from, int(next - from)) > width) break;
                if (text[at] == ' ') blank = at;
                fit = at = next;
            }
            // This keeps the loop moving when the width is smaller than a single character.
            if (fit == from) {  // not even one character fits: take it all the same
                ++fit;
                while (fit < end && (static_cast<unsigned char>(text[fit]) & 0xC0) == 0x80) ++fit;
            }
            // A line that ends inside the text is cut after its last blank. A blank at the line's
            // very start does not count, so it cannot yield an empty line.
            if (fit < end && blank != std::string::npos && blank > from) fit = blank + 1;
            std::string line = text.substr(from, fit - from);
            while (!line.empty() && line.back() == ' ') line.pop_back();
            lines.push_back(std::move(line));
            from = fit;
        }
        if (newline == std::string::npos) break;
        from = newline + 1;
    }
    return lines;
}

int messageBox(const std::string& text, const std::vector<const char*>& buttons, int defaultAnswer,
               int closeAnswer, const std::function<void(const MessageBoxLayout&)>& shown) {
    // The text goes into lines that fit the screen: a box a little wider
    // than the text's longest line, at most as wide as the screen leaves
    // room for, and no higher; what does not fit ends in an ellipsis.
    const int margin = px(240), iconLeft = margin, textLeft = px(900), buttonH = px(375), buttonW = px(1095);
    const int gap = px(120);
    const int screenW = Fl::w(), screenH = Fl::h();
    // The wrap width is clamped to at most px(7500) and at least px(4300), even on a screen too
    // narrow for that.
    const int widest = std::max(px(4300), std::min(px(7500), screenW - textLeft - margin - 2 * px(300)));
    fl_font(FL_HELVETICA, kText);
    const int lineH = fl_height();
    int natural = 0;
    std::vector<std::string> lines = wrapLines(text, widest, kText);
    for (const auto& line : lines) natural = std::max(natural, int(fl_width(line.c_str())));
    const int textW = std::max(px(4300), natural + 6);
    // The number of lines is capped at what the screen's height leaves once margins and the button
    // row are taken off, and it is never less than 1.
    const int maxLines = std::max(1, (screenH - 2 * px(300) - 2 * margin - buttonH - gap) / lineH);
    if (int(lines.size()) > maxLines) {
        lines.resize(size_t(maxLines));
        std::string& last = lines.back();
        // Room for the ellipsis, a character at a time (whole characters).
        while (!last.empty() && fl_width((last + "\xE2\x80\xA6").c_str()) > textW) {
            last.pop_back();
            while (!last.empty() && (static_cast<unsigned char>(last.back()) & 0xC0) == 0x80) last.pop_back();
        }
        last += "\xE2\x80\xA6";
    }
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
    // At least px(640) high, so that the text area reaches below the icon, which ends at px(780).
    const int textH = std::max(px(640), int(lines.size()) * lineH);
    const int rowW = int(buttons.size()) * buttonW + int(buttons.size() - 1) * gap;
    // The box is as wide as the wider of the text with its margins and the button row with its
    // margins. Two buttons, for example, make a row of px(2310).
    const int boxW = std::max(textLeft + textW + margin, rowW + 2 * margin);
    const int buttonsTop = margin + textH + gap;
    const int boxH = buttonsTop + buttonH + margin;

    // Centred on the screen. The controls made after this line become the box's children until
    // box.end().
    Dialog<Fl_Window> box((screenW - boxW) / 2, (screenH - boxH) / 2, boxW, boxH, wizard::kCaption);
    Fl_Box icon(iconLeft, px(300), px(480), px(480), "i");
    icon.box(FL_ROUND_UP_BOX);
    icon.labelfont(FL_TIMES_BOLD);
    icon.labelsize(24);
    icon.color(FL_WHITE);
    icon.labelcolor(FL_BLUE);
    Fl_Box label(textLeft, margin, textW, textH);
    label.copy_label(flText(joined).c_str());
    label.labelsize(kText);
    label.align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE);
    std::vector<std::unique_ptr<WizButton>> row;
    int answer = -1;
    struct Pick {
        int* answer;
        int value;
    };
    // Sized once before the callbacks take the addresses of its items, so those addresses stay
    // valid.
    std::vector<Pick> picks(buttons.size());
    int left = (boxW - rowW) / 2;
    for (size_t i = 0; i < buttons.size(); ++i) {
        row.push_back(std::make_unique<WizButton>(left, buttonsTop, buttonW, buttonH, buttons[i]));
        picks[i] = {&answer, int(i)};
        row.back()->callback([](Fl_Widget*, void* p) { *static_cast<Pick*>(p)->answer = static_cast<Pick*>(p)->value; },
                             &picks[i]);
        left += buttonW + gap;
    }
    // defaultAnswer must index one of the buttons.
    row[size_t(defaultAnswer)]->setDefault(true);
    box.end();
    box.set_modal();
    Pick closed{&answer, closeAnswer};
    // Closing the box, or pressing Escape, records closeAnswer instead of hiding the box. The wait
    // loop then ends because an answer is set.
    box.callback([](Fl_Widget*, void* p) { *static_cast<Pick*>(p)->answer = static_cast<Pick*>(p)->value; }, &closed);
    box.show();
    row[size_t(defaultAnswer)]->take_focus();
    if (shown) {
        // The box is given in screen coordinates and the buttons relative to the box, as FLTK
        // places a window's children.
        MessageBoxLayout layout{box.x(), box.y(), box.w(), box.h(), {}};
        for (const auto& b : row) layout.buttons.push_back({b->x(), b->y(), b->w(), b->h()});
        shown(layout);
    }
    while (answer < 0 && box.shown()) Fl::wait();
    box.hide();
    return answer < 0 ? closeAnswer : answer;
}

} // namespace qvwcfg
