// Unloading documents of a project when the program's memory limit is reached. The project is
// seen through IMemLimitProject, which the project layer implements.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TData;

class IMemLimitProject {
public:
  virtual ~IMemLimitProject() = default;
  virtual int DocCount() = 0;
  virtual TData* Doc(int index) = 0;
  // A document attribute ("RELATEDOCGUID").
  virtual std::string DocAttrib(TData* doc, std::string_view name) = 0;
  // Writes the document back and unloads it.
  virtual void CommitDoc(TData* doc) = 0;
};

// The last document whose "RELATEDOCGUID" equals `guid`; none when no document matches.
TData* FindDocByRelateGuid(const std::string& guid, IMemLimitProject& project);
// When over the limit (mode 1: the print limit), commits every document but the kept ones and
// their related documents.
void CommitDocsOnMemLimit(IMemLimitProject& project, TData* kept, TData* kept2, int32_t mode);
// When over the limit, commits `doc` (not `kept`, not related to it) and its related document.
void CommitDocOnMemLimit(IMemLimitProject& project, TData* doc, TData* kept, int32_t mode);

// The limit of a pass over many documents (mode 1: the print limit): the setting is read once,
// at the first check, and every check measures the working set.
class TMemLimitPass {
public:
  explicit TMemLimitPass(int32_t mode) noexcept : FMode(mode) {}
  // A pass whose limit and working-set probe (KB) the caller took before (0: never over); without
  // a probe it measures the process's resident size.
  static TMemLimitPass WithLimit(int32_t limitMB, std::function<int64_t()> probe = {});
  bool Over();

private:
  int32_t FMode;
  int32_t FLimitMB = -1;  // -1: not read yet
  std::function<int64_t()> FProbe;  // none: the bound probe, read at each check
};
// CommitDocsOnMemLimit with the limit of the pass.
void CommitDocsOnMemLimit(IMemLimitProject& project, TData* kept, TData* kept2, TMemLimitPass& pass);
// CommitDocOnMemLimit with the limit of the pass.
void CommitDocOnMemLimit(IMemLimitProject& project, TData* doc, TData* kept, TMemLimitPass& pass);
