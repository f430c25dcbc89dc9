// Undo and redo of page changes. Before a page changes, the page asks its document's store
// for a step: a snapshot of the whole page, or of the one record that changes. Undo puts the
// snapshot back into the live page and keeps the state it replaced for redo. The undo side is
// a ring of a few slots per document, overwriting the oldest; the redo side is unbounded and is
// emptied by every new step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TDoc;
class TDataPageBase;
class TDataPacket;

// The number of undo steps a document keeps.
inline constexpr int32_t UndoDepth = 5;

class TPageSaver {
public:
  TPageSaver() = default;
  virtual ~TPageSaver() = default;
  TPageSaver(const TPageSaver&) = delete;
  TPageSaver& operator=(const TPageSaver&) = delete;

  // Answer the table name of the restored page, empty when nothing was done.
  virtual std::string Undo(TDoc& doc) = 0;
  virtual std::string Redo(TDoc& doc) = 0;
  virtual void AddUndo(const TDataPageBase& page, const std::string& hint) = 0;
  virtual void AddRedo(const TDataPageBase& page, const std::string& hint) = 0;
  // Record steps: the page's header fields and a copy of the one record (none: a page step).
  virtual void AddUndo(const TDataPageBase& page, const std::string& hint,
                       const TDataPacket* record) = 0;
  virtual void AddRedo(const TDataPageBase& page, const std::string& hint,
                       const TDataPacket* record) = 0;
  virtual void RemoveUndoTop() = 0;
  virtual void Clear() = 0;
  virtual void ClearRedo() = 0;
  // A ring of n empty undo slots; the redo side stays.
  virtual void SetSize(int32_t n) = 0;
  virtual int32_t GetUndoCount() const = 0;
  virtual int32_t GetRedoCount() const = 0;
  // Caption of the snapshot, ":" and the step's hint; empty when there is none.
  virtual std::string GetUndoMessage() const = 0;
  virtual std::string GetRedoMessage() const = 0;

  bool ForcedCompress = false;
};

// The store every document uses. Snapshots are kept as compressed page streams, so a step of
// a large page costs one compressed copy, not a page object.
class TPageSaverMemory : public TPageSaver {
public:
  TPageSaverMemory();
  ~TPageSaverMemory() override;

  std::string Undo(TDoc& doc) override;
  std::string Redo(TDoc& doc) override;
  void AddUndo(const TDataPageBase& page, const std::string& hint) override;
  void AddRedo(const TDataPageBase& page, const std::string& hint) override;
  void AddUndo(const TDataPageBase& page, const std::string& hint,
               const TDataPacket* record) override;
  void AddRedo(const TDataPageBase& page, const std::string& hint,
               const TDataPacket* record) override;
  void RemoveUndoTop() override;
  void Clear() override;
  void ClearRedo() override;
  void SetSize(int32_t n) override;
  int32_t GetUndoCount() const override;
  int32_t GetRedoCount() const override;
  std::string GetUndoMessage() const override;
  std::string GetRedoMessage() const override;
  // The bytes the snapshots hold.
  int64_t MemoryUsed() const;

  struct TSnapshot;

private:
  std::unique_ptr<TSnapshot> MakeSnapshot(const TDataPageBase& page, const TDataPacket* record);
  void PushUndo(std::unique_ptr<TSnapshot> snapshot, const std::string& hint);
  // Writes the snapshot into the live page; false when the page or record is gone.
  bool Restore(TDoc& doc, const TSnapshot& snapshot, const std::string& hint, bool toRedo,
               std::string& tableName);

  std::vector<std::unique_ptr<TSnapshot>> FStackUndo;
  std::vector<std::unique_ptr<TSnapshot>> FStackReDo;
  int32_t FUndoPos = 0;
  std::vector<std::string> FStackRedoHint;
  std::vector<std::string> FStackUndoHint;
};
