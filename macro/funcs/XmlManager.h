// The process-wide cache of XML files shared by every interpreter: whole documents and data
// nodes kept by file name until released. Registered in the service container as the
// singleton component "IXmlManager".
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "macro/funcs/XmlNodeObject.h"
#include "platform/objects/Interface.h"

class IXmlManager : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IXmlManager, IInterface, "{F6242C01-6D2C-4758-930D-EE23524DE610}")
public:
  // The cached document of the file, loaded on first use; a missing or malformed file gives
  // an empty document, cached like any other. Empty only when loading itself failed.
  virtual ComPtr<TXmlNodeObject> OpenDoc(const std::string& file) = 0;
  // The cached data node ("VqDataPacket" element) of the file; empty (and not cached) when
  // the file has none.
  virtual ComPtr<TXmlNodeObject> OpenDataNode(const std::string& file) = 0;
  // Drops the first entry holding exactly this object; nothing for null.
  virtual void ReleaseDoc(TXmlNodeObject* node) = 0;
  // Drops every entry.
  virtual void ReleaseAll() = 0;

protected:
  ~IXmlManager() = default;
};

class TXmlManager : public TInterfacedObject, public IXmlManager {
  LUMTREX_CLASS(TXmlManager, TInterfacedObject, IXmlManager)
public:
  TXmlManager() = default;

  ComPtr<TXmlNodeObject> OpenDoc(const std::string& file) override;
  ComPtr<TXmlNodeObject> OpenDataNode(const std::string& file) override;
  void ReleaseDoc(TXmlNodeObject* node) override;
  void ReleaseAll() override;

private:
  std::recursive_mutex FLock;
  // Keys: the file name with ASCII letters upper-cased, then ",DOC" or ",DNODE".
  std::map<std::string, ComPtr<TXmlNodeObject>> FDocs;
};

// Registers TXmlManager in the process-wide service container (once, at the first call) and
// resolves the cache from it.
ComPtr<IXmlManager> ResolveXmlManager();
