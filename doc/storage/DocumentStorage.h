// The project storage as projects and documents see it: a container of elements that also
// holds the project element and one element per document, loads and saves documents one at a
// time, locks them and saves the project file safely. The file-backed implementations come with
// the project files; projects and documents talk only to this interface.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "doc/storage/StorageFile.h"

class TDoc;
class TAllDoc;
class IDocumentStorage;

// Called with the project as just written; 0 accepts it, any other value rejects the save and
// the message it sets is handed back.
using TStorageCheckCallback = std::function<int32_t(IDocumentStorage* storage, std::string& message)>;

class IDocumentStorage : public virtual IStorageFile {
public:
  LUMTREX_INTERFACE(IDocumentStorage, IStorageFile, "{B1537D52-7665-44D4-A9AB-36D388FA64B8}")

  // Closes, then adopts an already open container.
  virtual bool AttachStorage(ComPtr<IStorageFile> container) = 0;
  // Loads one document from its element.
  virtual void LoadDoc(TDoc& doc) = 0;
  // Writes one document into its element.
  virtual void SaveDoc(TDoc& doc) = 0;
  // Deletes the document's element; false when the container is not active.
  virtual bool DeleteDoc(TDoc& doc) = 0;
  // Loads the project element, discarding the stored name.
  virtual void LoadAllDoc(TAllDoc& project) = 0;
  // Writes the project element without header.
  virtual void SaveAllDoc(TAllDoc& project) = 0;
  virtual void LoadAllDoc(TAllDoc& project, std::string& name) = 0;
  virtual void SaveAllDoc(TAllDoc& project, const std::string& name) = 0;
  virtual bool LockDoc(TDoc& doc) = 0;
  virtual bool UnLockDoc(TDoc& doc) = 0;
  virtual void SetFileName(const std::string& path) = 0;
  virtual int32_t SaveFile(std::string& message, const TStorageCheckCallback& check) = 0;
  virtual int32_t SaveAsFile(const std::string& path, std::string& message,
                             const TStorageCheckCallback& check) = 0;
  virtual uint8_t StorageLevel() = 0;
};
