#include "plan_moments.h"

namespace {

// Where the result of a traced line begins ("= 0", after blanks that line
// the results up).
size_t resultAt(const std::string& line) { return line.rfind(" = "); }

bool succeeded(const std::string& line) {
    const size_t at = resultAt(line);
    return at != std::string::npos && line.compare(at, 4, " = 0") == 0 && line.size() == at + 4;
}

// The texts of a traced line's arguments, in order (strace writes a text
// in double quotes, a quote or backslash in it after a backslash).
std::vector<std::string> texts(const std::string& line) {
    std::vector<std::string> out;
    const size_t end = resultAt(line);
    for (size_t at = line.find('"'); at != std::string::npos && at < end; at = line.find('"', at + 1)) {
        std::string t;
        for (++at; at < line.size() && line[at] != '"'; ++at) t += line[at] == '\\' ? line[++at] : line[at];
        out.push_back(t);
    }
    return out;
}

bool endsWith(const std::string& s, const std::string& end) { return s.ends_with(end); }

// A configuration file of the plan's folders (not of a backup folder, and
// not a writer's claim or copy).
bool planFile(const std::string& path) {
    return endsWith(path, ".cfg") && path.find("/backup/") == std::string::npos;
}

} // namespace

PlanMoments planMoments(const qvtest::Request& request, const std::filesystem::path& program) {
    PlanMoments m;
    bool inRemoval = false;
    for (const qvtest::TracedCall& c :
         qvtest::tracedCalls(request, program, "rename,renameat,renameat2,unlink,unlinkat,rmdir")) {
        const std::vector<std::string> t = texts(c.line);
        if (t.empty() || !succeeded(c.line)) continue;
        const bool rename = c.at.call.starts_with("rename");
        if (m.laidDown.n == 0) {
            if (rename && endsWith(t.back(), "/qvcfg.pln")) m.laidDown = c.at;
            continue;
        }
        if (!rename && endsWith(t.back(), "/qvcfg.pln")) {
            m.finished = c.at;
            break;
        }
        // An entry of a folder's removal: named in the folder held open.
        const bool entry = c.at.call == "unlinkat" && t.back().find('/') == std::string::npos;
        const bool step = entry ? !inRemoval : rename ? planFile(t.front()) || planFile(t.back()) : planFile(t.back());
        inRemoval = entry;
        if (entry) m.entries.push_back(c.at);
        if (step) {
            m.steps.push_back(c.at);
            m.stepLines.push_back(c.line);
        }
    }
    return m;
}
