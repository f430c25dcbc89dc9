#include "macro/funcs/XmlManager.h"

#include "base/core/services/WindsorContainer.h"
#include "base/core/text/TextHelpers.h"
#include "base/core/threads/RunLocked.h"

namespace {

// Loading errors become an empty result, as the XML functions' own loaders do.
template <class Load>
ComPtr<TXmlNodeObject> Guarded(Load load) {
  try {
    return load();
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

ComPtr<TXmlNodeObject> TXmlManager::OpenDoc(const std::string& file) {
  return RunLocked(FLock, [&] {
    std::string key = UpperCaseAscii(file) + ",DOC";
    auto it = FDocs.find(key);
    if (it != FDocs.end()) return it->second;
    ComPtr<TXmlNodeObject> doc = Guarded([&] { return xml_objects::LoadDocument(file); });
    if (doc) FDocs.emplace(key, doc);
    return doc;
  });
}

ComPtr<TXmlNodeObject> TXmlManager::OpenDataNode(const std::string& file) {
  return RunLocked(FLock, [&] {
    std::string key = UpperCaseAscii(file) + ",DNODE";
    auto it = FDocs.find(key);
    if (it != FDocs.end()) return it->second;
    ComPtr<TXmlNodeObject> node = Guarded([&] {
      ComPtr<TXmlNodeObject> doc = xml_objects::LoadDocument(file);
      return xml_objects::DataNodeOf(*doc);
    });
    if (node) FDocs.emplace(key, node);
    return node;
  });
}

void TXmlManager::ReleaseDoc(TXmlNodeObject* node) {
  if (!node) return;
  ComPtr<TXmlNodeObject> dropped;  // freed after the lock is left
  RunLocked(FLock, [&] {
    for (auto it = FDocs.begin(); it != FDocs.end(); ++it) {
      if (it->second.Get() == node) {
        dropped = std::move(it->second);
        FDocs.erase(it);
        return;
      }
    }
  });
}

void TXmlManager::ReleaseAll() {
  std::map<std::string, ComPtr<TXmlNodeObject>> dropped;
  RunLocked(FLock, [&] { dropped.swap(FDocs); });
}

namespace {

void RegisterXmlManager() {
  static std::once_flag once;
  std::call_once(once, [] {
    IWindsorContainer& container = WindsorContainer();
    if (!container.HasService("IXmlManager"))
      container.AddComponent("IXmlManager", IXmlManager::StaticInterface(), TXmlManager::StaticClass(),
                             lsSingleton);
  });
}

}  // namespace

ComPtr<IXmlManager> ResolveXmlManager() {
  RegisterXmlManager();
  return WindsorContainer().Resolve<IXmlManager>("IXmlManager");
}
