// Text fields that most records leave empty, kept together in one block that is made with the
// first non-empty one: a record without any costs one pointer for all of them, a record with
// some about what the fields took as members. A bill of quantities has hundreds of thousands
// of rows with some sixty cost fields that most rows leave empty.
//
// A record class names such a field in its `Fields` as `Lazy(&Self::FBlock, &TBlock::Name)`;
// the stream, XML, copy, clear and property forms are those of a TFieldStr member. Reading
// never makes the block; writing an empty text into a record without one leaves it without.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/core/records/RecordFields.h"

template <class TBlock>
class TLazyTexts {
public:
  TLazyTexts() = default;
  TLazyTexts(const TLazyTexts&) = delete;
  TLazyTexts& operator=(const TLazyTexts&) = delete;

  // The block, or none while every text is empty.
  const TBlock* Get() const noexcept { return FBlock.get(); }
  // The block, made when there is none.
  TBlock& Make() {
    if (!FBlock) FBlock = std::make_unique<TBlock>();
    return *FBlock;
  }
  // Every text empty again.
  void Reset() noexcept { FBlock.reset(); }
  // The field `text`, or an empty text while there is no block.
  const TFieldStr& Text(TFieldStr TBlock::*text) const noexcept {
    static const TFieldStr kEmpty;
    return FBlock ? (*FBlock).*text : kEmpty;
  }
  // Stores `value` into the field `text`; an empty value makes no block.
  void SetText(TFieldStr TBlock::*text, std::string_view value) {
    if (FBlock || !value.empty()) Make().*text = value;
  }

private:
  std::unique_ptr<TBlock> FBlock;
};

// The field `Text` of the block `Holder` of a record of class TRec (what Lazy names).
template <class TRec, class TBlock>
struct TLazyText {
  TLazyTexts<TBlock> TRec::*Holder;
  TFieldStr TBlock::*Text;
};

template <class TRec, class TBlock>
TLazyText<TRec, TBlock> Lazy(TLazyTexts<TBlock> TRec::*holder, TFieldStr TBlock::*text) {
  return {holder, text};
}

// Stands for a lazy field of a writable record in the field visitors (RecordFields.h).
template <class TBlock>
struct TLazyTextRef {
  TLazyTexts<TBlock>* Holder;
  TFieldStr TBlock::*Text;

  std::string_view View() const noexcept { return Holder->Text(Text).view(); }
  const TLazyTextRef& operator=(std::string_view value) const {
    Holder->SetText(Text, value);
    return *this;
  }
  const TLazyTextRef& operator=(const TFieldStr& value) const { return *this = value.view(); }
};

// A readable record answers the text, a writable one its stand-in.
template <class R, class TRec, class TBlock>
decltype(auto) Ref(R& rec, TLazyText<TRec, TBlock> field) noexcept {
  if constexpr (std::is_const_v<R>) return static_cast<const TFieldStr&>((rec.*field.Holder).Text(field.Text));
  else return TLazyTextRef<TBlock>{&(rec.*field.Holder), field.Text};
}

template <class TBlock>
void ReadValue(TStream& s, TLazyTextRef<TBlock> v) {
  std::string text;
  StreamReadStr(s, text);
  v = std::string_view(text);
}

template <class TBlock>
void ReadElem(XmlNode e, std::string_view n, TLazyTextRef<TBlock> v) {
  std::string text(v.View());
  XmlReadStr(e, n, text);
  v = std::string_view(text);
}

template <class TBlock>
void ClearValue(TLazyTextRef<TBlock> v) {
  v = std::string_view();
}

template <class TBlock>
void swap(TLazyTextRef<TBlock> a, TLazyTextRef<TBlock> b) {
  if (!a.Holder->Get() && !b.Holder->Get()) return;
  using std::swap;
  swap(a.Holder->Make().*a.Text, b.Holder->Make().*b.Text);
}
