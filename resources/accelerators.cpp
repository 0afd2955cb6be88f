/*
 * Holds the fixed default keyboard accelerators, Ctrl with a letter for file and edit commands and
 * F1 to F6 for help and view commands, and hands them out as a read-only span.
 */
#include "resources/accelerators.h"

#include "resources/commands.h"

namespace qzn::res {

namespace {
// Letter keys are matched as virtual keys with Control held.
constexpr int kCtrl = kAccVirtKey | kAccControl;
constexpr Accelerator kAccelerators[] = {
    {kCtrl, 'N', cmd::kFileNew},
    {kCtrl, 'O', cmd::kFileOpen},
    {kCtrl, 'P', cmd::kFilePrint},
    {kCtrl, 'Z', cmd::kEditUndo},
    {kCtrl, 'C', cmd::kEditCopy},
    {kAccVirtKey, kVkF1, cmd::kHelpTopics},
    {kAccVirtKey, kVkF2, cmd::kViewZoomIn},
    {kAccVirtKey, kVkF3, cmd::kViewZoomOut},
    {kAccVirtKey, kVkF4, cmd::kViewContrast},
    {kAccVirtKey, kVkF5, cmd::kViewFullView},
    {kAccVirtKey, kVkF6, cmd::kViewPreviousView},
};
}  // namespace

// The span views a static array, so it stays valid for the whole program.
std::span<const Accelerator> DefaultAccelerators() { return kAccelerators; }

}  // namespace qzn::res
