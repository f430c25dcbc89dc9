// TData, the base that pages, documents and projects share: the views that show the object, its
// GUID text and remarks, its XML text and files, and its binary form as a byte array. Views are
// windows (or anything else) that register a handle and receive the window messages the object
// posts or sends to them: a posted message becomes a queued call on the main thread, delivered
// only while the view is still registered.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/records/InterfaceBase.h"
#include "base/core/streams/Streams.h"
#include "platform/objects/Variant.h"
#include "platform/xml/XmlDom.h"

class TMacro;

// A receiver of the window messages of pages, documents and projects.
class IDocView {
public:
  virtual ~IDocView() = default;
  virtual void OnDocMessage(int32_t msg, intptr_t wParam, intptr_t lParam) = 0;
};

// The handle of a registered view (0: none).
using TViewHandle = intptr_t;

// Registers a view and answers its handle; UnregisterView before the view is destroyed.
TViewHandle RegisterView(IDocView* view);
void UnregisterView(TViewHandle handle);
// Delivers a message to the view behind the handle, when it is still registered.
bool DeliverToView(TViewHandle handle, int32_t msg, intptr_t wParam, intptr_t lParam);

// The window messages of the document framework.
enum TDocWindowMessage : int32_t {
  WM_PAGECHANGED = 3124,
  WM_PAGECREATED = 3125,
  WM_DOCCREATED = 3126,
  WM_UNDOCHANGED = 3129,
  WM_DOCCOPIED = 3142,
};

// The root element of the XML text of pages, documents and projects.
inline constexpr std::string_view kDataXmlRoot = "VqData";

// Lists of typed objects in XML forms: per object a `typeTag` element holding its class ID,
// then an element named `name` for the object's form (answered).
platform::XmlNode AddTypedElement(platform::XmlNode list, std::string_view typeTag, int32_t type,
                                  std::string_view name);
// Calls `body`(class ID, element) for each such pair of `list`, in order.
void ForEachTypedElement(platform::XmlNode list, std::string_view typeTag,
                         const std::function<void(int32_t, platform::XmlNode)>& body);

class TData : public TInterfaceBase {
  LUMTREX_CLASS(TData, TInterfaceBase)
public:
  TData() = default;
  ~TData() override;

  // -- Views, in slot order -------------------------------------------------------------------
  // Adds the handle once.
  virtual void AddFormView(TViewHandle handle);
  virtual void RemoveFormView(TViewHandle handle);
  virtual void ClearFormView();
  // AddFormView for each of the source's handles.
  virtual void AppendFormView(const TData& source);
  // -- Forms ----------------------------------------------------------------------------------
  virtual void XMLDecode(platform::XmlNode node);
  virtual void XMLEnCode(platform::XmlNode node) const;
  virtual void SaveToStream(TStream& stream) const = 0;
  virtual void LoadFromStream(TStream& stream) = 0;

  const std::vector<TViewHandle>& FormViews() const noexcept { return FFormViews; }
  // Queue (post) or deliver at once (send) the message to every view in list order; true.
  bool PostMessageToForm(int32_t msg, intptr_t wParam, intptr_t lParam) const;
  bool SendMessageToForm(int32_t msg, intptr_t wParam, intptr_t lParam) const;

  // The GUID as 36 upper-case characters without braces, made on first request.
  const std::string& UniqIDStr();
  void SetUniqIDStr(std::string_view text) { FUniqID = text; }
  const std::string& Rems() const noexcept { return FRems; }
  void SetRems(std::string_view text) { FRems = text; }
  // The interpreter currently asking this object for a function or value (not owned).
  TMacro* CalculatingMacro() const noexcept { return FCalculatingMacro; }
  void SetCalculatingMacro(TMacro* macro) noexcept { FCalculatingMacro = macro; }

  // The XML text: the gb2312 declaration, root "VqData" with the comment "Define by Velmoran"
  // and the XMLEnCode output. Writing parses the text and decodes the first top-level "VqData"
  // element; nothing happens when there is none.
  std::string XMLText() const;
  void SetXMLText(std::string_view text);
  // The XML text as a code page 936 file, and back.
  void SaveToXMLFile(const std::string& fileName) const;
  void LoadFromXMLFile(const std::string& fileName);
  // The XML form indented when `format`, in UTF-8 for "utf-8" (any case), in code page 936 for
  // "", "gbk" or "gb2312"; raises Exception "不支持的格式: <encoding>" for any other.
  void SaveToXmlFileEx(const std::string& fileName, bool format, std::string_view encoding) const;

  // The SaveToStream bytes as a byte array (bounds 0 .. size - 1), and back.
  Variant SaveToSafeArray() const;
  void LoadFromSafeArray(const Variant& array);

protected:
  // The stream form into the file, built in memory and put in place only when complete; false
  // after any failure, which is shown as `failMessage` + ": " + the file + the reason in
  // brackets (the system's own when the file system refused), or, with `why`, is not shown and
  // `why` receives the reason. A `refusal` text refuses the save (the object was read only in
  // part and must not replace its full file).
  bool WriteAloneFile(const std::string& fileName, const std::string& failMessage, const char* refusal = nullptr,
                      std::string* why = nullptr) const;
  // LoadFromStream from the whole file, then `after`; false when the file is missing or
  // anything fails (nothing is shown; `why`, when given, receives the reason).
  bool ReadAloneFile(const std::string& fileName, const std::function<void()>& after = {},
                     std::string* why = nullptr);

  std::vector<TViewHandle> FFormViews;
  std::string FUniqID;
  std::string FRems;
  TMacro* FCalculatingMacro = nullptr;
};
