#include "OnlineUpGrade/UpgradeRecords.h"

#include "base/core/records/XmlValues.h"
#include "base/core/streams/Streams.h"

// -- Lists ----------------------------------------------------------------------------------

TUpgradeFileParaList::TUpgradeFileParaList() { SetNewRecordClass<TUpgradeFilePara>(); }
TUpgradeFileList::TUpgradeFileList() { SetNewRecordClass<TUpgradeFileRec>(); }
TDownLoadFileList::TDownLoadFileList() { SetNewRecordClass<TDownLoadFileRec>(); }
