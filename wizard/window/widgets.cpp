#include "widgets.h"

#include "wizard/wizard.h"

#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

namespace qvwcfg {

std::string flText(std::string_view s, bool accessKey) {
    std::string out;
    for (char c : s) {
        out += c;
        if (c == '@' || (c == '&' && !accessKey)) out += c;
    }
    return out;
}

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

WizButton::WizButton(int x, int y, int w, int h, const char* text) : Fl_Button(x, y, w, h) {
    copy_label(flText(text, true).c_str());
    labelsize(kText);
}

void WizButton::draw() {
    Fl_Button::draw();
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

void WizardPicture::draw() {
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

} // namespace qvwcfg
