// The texts file (QVWCFG_TEXTS=<file>): the texts of every page the window
// shows, every message it asks or tells, and every caption that does not
// fit its box, for the tests, which check them against the page texts.
#include "window.h"

#include <sstream>

namespace qvwcfg {

void WizardWindow::ask(const std::string& line) {
    if (textsLog_) textsLog_.write(line + '\n');
}

// How much room a control's caption needs beyond its box, as FLTK will
// draw it at the chosen font: a wrapping label needs as many lines as
// its box is high, a button's or option's caption one line within its
// width. "" when it fits.
std::string WizardWindow::overflow(Fl_Widget* c) {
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
std::string WizardWindow::overflowLine(const std::string& page, Fl_Widget* c) {
    const std::string why = overflow(c);
    return why.empty() ? why : "overflow|" + page + '|' + shownText(c->label()) + '|' + why + '\n';
}

// Every control of every page whose caption does not fit its box.
void WizardWindow::writeLayout() {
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

void WizardWindow::writeTexts() {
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

} // namespace qvwcfg
