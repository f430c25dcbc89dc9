// The basic vocabulary of our component layer: result codes, class and interface identifiers,
// and the counted root interface. Interfaces are abstract C++ classes deriving virtually from
// IUnknown (platform/objects/Interface.h); both sides of every call are built by one compiler, so a
// server library can implement them by deriving from TInterfacedObject.
#pragma once

#include <cstdint>

#include "platform/objects/Guid.h"
#include "platform/objects/Interface.h"

using CLSID = TGUID;
using IID = TGUID;
using LCID = uint32_t;
using DISPID = int32_t;

inline constexpr IID IID_NULL{};

// Success and failure: a negative code is a failure.
constexpr bool SUCCEEDED(HRESULT hr) noexcept { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) noexcept { return hr < 0; }

constexpr HRESULT ComCode(uint32_t code) noexcept { return static_cast<HRESULT>(code); }

inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = ComCode(0x80004001u);
inline constexpr HRESULT E_ABORT = ComCode(0x80004004u);
inline constexpr HRESULT E_FAIL = ComCode(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = ComCode(0x8000FFFFu);
inline constexpr HRESULT E_ACCESSDENIED = ComCode(0x80070005u);
inline constexpr HRESULT E_OUTOFMEMORY = ComCode(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = ComCode(0x80070057u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = ComCode(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = ComCode(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = ComCode(0x80040154u);
inline constexpr HRESULT CO_E_CLASSSTRING = ComCode(0x800401F3u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = ComCode(0x8004018Au);
inline constexpr HRESULT CO_E_ERRORINDLL = ComCode(0x800401F9u);
inline constexpr HRESULT MK_E_UNAVAILABLE = ComCode(0x800401E3u);
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = ComCode(0x80020001u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = ComCode(0x80020003u);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = ComCode(0x80020004u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = ComCode(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = ComCode(0x80020006u);
inline constexpr HRESULT DISP_E_NONAMEDARGS = ComCode(0x80020007u);
inline constexpr HRESULT DISP_E_BADVARTYPE = ComCode(0x80020008u);
inline constexpr HRESULT DISP_E_EXCEPTION = ComCode(0x80020009u);
inline constexpr HRESULT DISP_E_OVERFLOW = ComCode(0x8002000Au);
inline constexpr HRESULT DISP_E_BADINDEX = ComCode(0x8002000Bu);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = ComCode(0x8002000Eu);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = ComCode(0x8002000Fu);

// The identifier of the root interface.
inline const IID& IID_IUnknown() { return IUnknown::StaticInterface().IID(); }

namespace platform::com {

// The interface I of `object` as a counted reference; empty when it does not implement it.
template <class I>
ComPtr<I> QueryAs(IUnknown* object) noexcept {
  void* out = nullptr;
  if (!object || object->QueryInterface(I::StaticInterface().IID(), &out) != S_OK || !out) return {};
  return ComPtr<I>::Attach(static_cast<I*>(out));
}

}  // namespace platform::com
