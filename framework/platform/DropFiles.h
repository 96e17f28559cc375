#pragma once

#include <string>
#include <vector>

// Files dropped on a window, or only dragged over it: the control under the pointer and each file's
// full path. The platform window makes it from its native drop and gives it to its receiver, which the
// program's window sends on with WM_DROPFILES; the handler takes the files with Accept.
class CDropFiles {
public:
    // One dropped file or folder, its full path as the file system's bytes.
    struct CFile {
        std::string path;
        bool isFolder = false;
    };

    // The files over the control (0: over no control); preview while they are only dragged over it.
    CDropFiles(int controlId, std::vector<CFile> files, bool preview);

    // The control under the pointer, 0 when there is none.
    int ControlId() const { return m_controlId; }

    // The dropped files, in the order of the drop.
    const std::vector<CFile>& Files() const { return m_files; }

    // True while the files are only dragged over the window: the handler tells with Accept whether it
    // would take them here, and does nothing else.
    bool IsPreview() const { return m_preview; }

    // Takes the files: the drop is allowed here.
    void Accept() { m_accepted = true; }

    // True once the handler took the files.
    bool IsAccepted() const { return m_accepted; }

private:
    int m_controlId;
    std::vector<CFile> m_files;
    bool m_preview;
    bool m_accepted = false;
};
