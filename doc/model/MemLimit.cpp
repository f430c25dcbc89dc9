#include "doc/model/MemLimit.h"

#include "base/core/settings/SettingsFuncs.h"
#include "doc/model/Data.h"

namespace {
constexpr const char* kRelateGuid = "RELATEDOCGUID";

bool OverLimit(int32_t mode) { return mode == 1 ? IsPrintMemoryOverLimit(900) : IsMemoryOverLimit(1000); }
}  // namespace

TData* FindDocByRelateGuid(const std::string& guid, IMemLimitProject& project) {
  for (int i = project.DocCount() - 1; i >= 0; --i)
    if (TData* doc = project.Doc(i); doc && project.DocAttrib(doc, kRelateGuid) == guid) return doc;
  return nullptr;
}

namespace {
// Commits every document but the kept ones and their related documents.
void CommitAllBut(IMemLimitProject& project, TData* kept, TData* kept2) {
  const std::string keptRelate = kept ? project.DocAttrib(kept, kRelateGuid) : std::string();
  // Committing unloads documents, not the list, so the count holds during the walk.
  for (int i = 0; i < project.DocCount(); ++i) {
    TData* doc = project.Doc(i);
    if (!doc) continue;
    if (kept && (doc == kept || (kept2 && doc == kept2) || keptRelate == doc->UniqIDStr())) continue;
    TData* related = FindDocByRelateGuid(doc->UniqIDStr(), project);
    if (kept2 && related == kept2) continue;
    if (related) project.CommitDoc(related);
    project.CommitDoc(doc);
  }
}
}  // namespace

void CommitDocsOnMemLimit(IMemLimitProject& project, TData* kept, TData* kept2, int32_t mode) {
  if (OverLimit(mode)) CommitAllBut(project, kept, kept2);
}

void CommitDocsOnMemLimit(IMemLimitProject& project, TData* kept, TData* kept2, TMemLimitPass& pass) {
  if (pass.Over()) CommitAllBut(project, kept, kept2);
}

void CommitDocOnMemLimit(IMemLimitProject& project, TData* doc, TData* kept, int32_t mode) {
  TMemLimitPass pass(mode);
  CommitDocOnMemLimit(project, doc, kept, pass);
}

TMemLimitPass TMemLimitPass::WithLimit(int32_t limitMB, std::function<int64_t()> probe) {
  TMemLimitPass pass(1);
  pass.FLimitMB = std::max(limitMB, 0);
  pass.FProbe = probe ? std::move(probe) : BWorkingSetProbe::Default();
  return pass;
}

bool TMemLimitPass::Over() {
  if (FLimitMB < 0) FLimitMB = FMode == 1 ? PrintMemoryLimitMB(900) : MemoryLimitMB(1000);
  if (FProbe) return FLimitMB > 0 && FProbe() >= int64_t{FLimitMB} * 1024;
  return WorkingSetReaches(FLimitMB);
}

void CommitDocOnMemLimit(IMemLimitProject& project, TData* doc, TData* kept, TMemLimitPass& pass) {
  if (!doc || !kept || doc == kept || !pass.Over()) return;
  if (project.DocAttrib(kept, kRelateGuid) == doc->UniqIDStr()) return;
  if (TData* related = FindDocByRelateGuid(doc->UniqIDStr(), project)) project.CommitDoc(related);
  project.CommitDoc(doc);
}
