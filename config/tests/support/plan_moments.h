// Test support: the moments of a configuration save's plan as system calls
// of a whole run of the save, found by strace, to kill or hold the program
// at a step of its plan. The plan is laid down by the rename that names
// qvcfg.pln; each step then changes its file by one call (the rename that
// puts its new content in place or moves it away, or the unlink that
// erases it; a backup made on the way comes before it), a folder's removal
// by one call per entry (the folder itself last); the plan goes once every
// step is done.
#pragma once

#include "qvtest/strace.h"

#include <filesystem>
#include <string>
#include <vector>

struct PlanMoments {
    qvtest::AtCall laidDown{"", 0};        // the rename that names the plan
    std::vector<qvtest::AtCall> steps;     // each step's first change, in the plan's order
    std::vector<qvtest::AtCall> entries;   // a folder removal's calls, an entry each, in order
    qvtest::AtCall finished{"", 0};        // the removal of the plan
    std::vector<std::string> stepLines;    // the traced lines of the steps, for messages

    // Killed as it enters this call, the save has done exactly k steps of
    // its plan (0 to steps.size()).
    qvtest::AtCall afterSteps(size_t k) const { return k < steps.size() ? steps[k] : finished; }
};

// The moments of a whole run of the request (the save is made).
PlanMoments planMoments(const qvtest::Request& request, const std::filesystem::path& program);
