#include "tables/ui/TablesUi.h"

#include <memory>

#include "tables/grid/GridFind.h"
#include "tables/grid/GridMemo.h"
#include "tables/groups/TableDialogs.h"
#include "tables/gen/GenTableUi.h"
#include "tables/ui/FramePanel.h"
#include "tables/ui/GenFilterDlg.h"
#include "tables/ui/GridTableView.h"
#include "tables/ui/GroupViews.h"
#include "tables/ui/InNameDlg.h"
#include "tables/ui/ModiMemoDlg.h"
#include "tables/ui/SearchDlg.h"
#include "tables/ui/SelectTableDlg.h"
#include "tables/ui/TableTheme.h"
#include "tables/ui/TableToolBar.h"

void InstallTablesUi(TBindings& bindings) {
  bindings.Bind<BTableTheme>(std::make_shared<TQStyleTableTheme>());
  bindings.Bind<BGridViewFactory>(MakeGridTableView);
  bindings.Bind<BFramePanelFactory>(MakeFramePanel);
  bindings.Bind<BGroupPageControlFactory>(MakeGroupPageControlView);
  bindings.Bind<BGroupTreeViewFactory>(MakeGroupTreePanel);
  bindings.Bind<BRemarkDialog>(EditRemarkInDialog);
  bindings.Bind<BGridSearchDialog>(ShowSearchDlg);
  bindings.Bind<BSelectTableTypeHandler>(SelectTableTypeDialog);
  bindings.Bind<BInNameDlgHandler>(ShowInNameDlgQt);
  bindings.Bind<BGenTableUi>(MakeGenTableUi());
  bindings.Bind<BToolBarFactory>(MakeTableToolBar);
  bindings.Bind<BToolButtonFactory>(MakeSpeedButton);
}
