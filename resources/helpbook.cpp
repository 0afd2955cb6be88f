#include "resources/helpbook.h"

#include "resources/messages_help.h"

namespace qzn::res {

namespace {
// The window first; then working on a scan (the menus, the tools, the
// dialogs, the keys), the files a workspace reads and writes, the image and
// line commands, georeferencing and the exchange formats, printing, the
// heights and the 3D window, and the command line last.
constexpr HelpPage kPages[] = {
    {"gui", text::kHelpPageWindow},
    {"view-commands", text::kHelpPageViewCommands},
    {"edit-tools", text::kHelpPageEditTools},
    {"dialogs", text::kHelpPageDialogs},
    {"shortcuts", text::kHelpPageShortcuts},
    {"image-files", text::kHelpPageImageFiles},
    {"scanning", text::kHelpPageScanning},
    {"project-file", text::kHelpPageProjectFile},
    {"raster-ops", text::kHelpPageRasterOps},
    {"image-geometry", text::kHelpPageImageGeometry},
    {"commands-and-scripts", text::kHelpPageCommands},
    {"line-operations", text::kHelpPageLineOperations},
    {"line-tracking", text::kHelpPageLineTracking},
    {"ocr", text::kHelpPageOcr},
    {"georeference", text::kHelpPageGeoreference},
    {"projections", text::kHelpPageProjections},
    {"vector-export", text::kHelpPageVectorExport},
    {"vector-import", text::kHelpPageVectorImport},
    {"printing", text::kHelpPagePrinting},
    {"terrain", text::kHelpPageTerrain},
    {"3d-view", text::kHelpPage3DView},
    {"command-line", text::kHelpPageCommandLine},
};
}  // namespace

std::span<const HelpPage> HelpPages() { return kPages; }

}  // namespace qzn::res
