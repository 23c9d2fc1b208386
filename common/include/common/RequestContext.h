// The values a page program keeps while it answers one request: one
// instance per process, filled along the program's request road and by the
// request validation, read by the session stamps and the page frame. (The
// installation directory is cmnInstallationDirectory(), modCmnInstall.h.)
#pragma once

#include <array>
#include <string>

// The file-view context: twelve text slots carried from page to page.
enum TransferSlot : int {
    kTnfsFolderTopType = 0,     // dfdrttp
    kTnfsFolderTopAlias = 1,    // dfdrtpa
    kTnfsFolderParent = 2,      // dfdrpr
    kTnfsFolderCurrent = 3,     // dfdrcn
    kTnfsSelection = 4,         // ddrlst
    kTnfsSeek = 5,              // dfdrsk (never given a value)
    kTnfsClipTopType = 6,       // fcfdtpt
    kTnfsClipTopAlias = 7,      // fcfdals
    kTnfsClipParent = 8,        // fcfdprn
    kTnfsClipCurrent = 9,       // fcfdcrt
    kTnfsClipItems = 10,        // fcitm
    kTnfsReserved = 11,
};
using TransferData = std::array<std::string, 12>;

struct RequestContext {
    std::string clientAddress;   // REMOTE_ADDR
    std::string serverAddress;   // SERVER_ADDR, else LOCAL_ADDR
    std::string fcb;             // clicked-button id, trimmed request field
    std::string ut;              // user type, trimmed request field
    std::string ui;              // user id, trimmed request field
    double pts = 0;              // this response's page time stamp (tick)
    std::string lf;              // this response's hidden time stamp
    std::string lng;             // language code in use
    std::string uuc;             // Unicode flag
    std::string helpTopic;       // help topic of the clicked button
    TransferData transfer;       // file-view context
};

// The process's one request context.
RequestContext& requestContext();
