// Creating objects by class: a ProgID or CLSID is looked up in the registration files
// (ComRegistry.h), its library loaded with dlopen once per process and asked for the class
// factory; and the table of running objects (GetActiveObject).
#pragma once

#include <string>
#include <string_view>

#include "platform/com/Com.h"
#include "platform/com/Dispatch.h"

namespace platform::com {

// The CLSID registered for the ProgID; a CLSID text in braces is taken as it is.
// CO_E_CLASSSTRING when neither.
HRESULT CLSIDFromProgID(std::string_view progId, CLSID* clsid) noexcept;

// The class factory of a registered class, asked for as `iid`. REGDB_E_CLASSNOTREG when the
// class is not registered (or its file is refused), CO_E_DLLNOTFOUND when the library cannot
// be loaded or is refused, CO_E_ERRORINDLL when it has no DllGetClassObject.
HRESULT CoGetClassObject(const CLSID& clsid, const IID& iid, void** out) noexcept;

// A new object of a registered class, asked for as `iid`.
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, const IID& iid, void** out) noexcept;

// Loads a server library as for creating its objects (an absolute path to a trusted file) and
// calls its DllRegisterServer: its result (errno as that entry left it), or CO_E_DLLNOTFOUND
// when the library cannot be loaded or is refused, CO_E_ERRORINDLL when it has no such entry
// point.
HRESULT RegisterServerLibrary(const std::string& library) noexcept;

// A new object by ProgID as IDispatch. Raises EComError with the code and a message naming
// the class when it cannot be created.
ComPtr<IDispatch> CreateOleObject(std::string_view progId);

// -- The process's table of running objects -----------------------------------------------

// Registers `object` as the running instance of `clsid` (a reference is kept until revoked);
// *registration receives the number that revokes it.
HRESULT RegisterActiveObject(IUnknown* object, const CLSID& clsid, uint32_t flags,
                             uint32_t* registration) noexcept;
HRESULT RevokeActiveObject(uint32_t registration) noexcept;
// The most recently registered running instance of `clsid`; MK_E_UNAVAILABLE when none.
HRESULT GetActiveObject(const CLSID& clsid, IUnknown** object) noexcept;
// The running instance of a ProgID as IDispatch. Raises EComError when there is none.
ComPtr<IDispatch> GetActiveOleObject(std::string_view progId);

}  // namespace platform::com
