#include "biddata/ui/BidDataUi.h"

#include "biddata/load/LoadThread.h"
#include "biddata/model/ColumnPropertyEditor.h"
#include "biddata/model/StyleDialogService.h"
#include "biddata/ui/BidFrameForms.h"
#include "biddata/ui/FrmAddDynamicCol.h"
#include "biddata/ui/FrmPsqdclb.h"
#include "biddata/ui/FrmQdInfo.h"
#include "biddata/ui/LoadThreadProgressView.h"
#include "biddata/ui/QdXmmxbView.h"
#include "biddata/ui/TableStyleDlg.h"

void InstallBidDataUi(TBindings& bindings) {
  bindings.Bind<BClInfoView>(MakeFrmClInfo);
  bindings.Bind<BZhdjjsbView>(MakefrmZhdjjsb);
  bindings.Bind<BGcxxInfoView>(MakefrmGcxxInfo);
  bindings.Bind<BFrmPsqdclb>(MakeFrmPsqdclb);
  bindings.Bind<BFrmQdInfo>(MakeFrmQdInfo);
  bindings.Bind<BQdXmmxbViewFactory>(MakeQdXmmxbView);
  bindings.Bind<BColumnPropertyEditor>(&ShowColumnPropertyDialog);
  bindings.Bind<BZivProgressView>(&ShowZivProgressViewForm);
  bindings.Bind<BTableStyleDialog>(&TableStyleDialogService());
  bindings.Bind<BTableStyleHook>(&StyleTableCommand);
}
