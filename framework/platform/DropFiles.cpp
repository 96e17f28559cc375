/*
 * Moves the file list in; a new drop starts out unaccepted.
 */
#include "framework/platform/DropFiles.h"

#include <utility>

CDropFiles::CDropFiles(int controlId, std::vector<CFile> files, bool preview)
    : m_controlId(controlId), m_files(std::move(files)), m_preview(preview)
{
}
