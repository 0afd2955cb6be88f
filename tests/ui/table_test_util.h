// Helpers of the tests of the two table dialogs: 图像 > 颜色属性 opened from an
// image's tab, 矢量 > 矢量报告 run with work done on it while it is on the
// screen, and the edit box open over a cell.
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "resources/commands.h"
#include "resources/messages_tabledialogs.h"
#include "tests/ui/gui_test_util.h"
#include "ui/core/colorfeaturedlg.h"
#include "ui/core/reportdlg.h"
#include "ui/dialogs.h"
#include "widgets/gridctrl.h"
#include "widgets/gridedit.h"

namespace tabletest {

inline qzn::CGridCellEdit* EditBox(qzn::CGridCtrl& grid) {
  return dynamic_cast<qzn::CGridCellEdit*>(grid.FindWindow(qzn::CGridModel::kInPlaceEditId));
}

// 图像 > 颜色属性 of the image's tab, once on the screen; null when it does not
// come.
inline wxWindow* OpenColourTable(qzn::CImageWindow& image) {
  qzn::OpenColorFeatureTable(image.View());
  wxWindow* table = nullptr;
  const bool shown = guitest::PumpUntil([&] {
    for (wxWindow* t : wxTopLevelWindows)
      if (t->IsShown() && qzn::FromWx(t->GetLabel()) == qzn::res::text::kColorFeatureTitle) table = t;
    return table && table->IsShownOnScreen();
  });
  return shown ? table : nullptr;
}

// 矢量 > 矢量报告 of the workspace shown, its question answered 是 through the
// test's host; `work` is done on the report once it is on the screen, and
// 确定 then closes it. False when no report came.
inline bool RunVectorReport(qzn::CWxHost& host, const std::function<void(qzn::CModelDialog&, qzn::CGridCtrl&)>& work) {
  host.answers.push_back(IDYES);
  bool shown = false;
  guitest::WhenShown<qzn::CModelDialog>([&](qzn::CModelDialog& d) {
    shown = true;
    auto* grid = dynamic_cast<qzn::CGridCtrl*>(d.FindWindow(qzn::CVectorReportDlg::kGrid));
    if (grid && guitest::PumpUntil([&] { return d.IsShownOnScreen(); })) {
      guitest::Pump(10);
      work(d, *grid);
    } else {
      ADD_FAILURE() << "the report is not on the screen";
    }
    d.PressOK();
  });
  EXPECT_TRUE(qzn::MainFrame()->Dispatch(qzn::cmd::kVectorReport));
  return shown;
}

}  // namespace tabletest
