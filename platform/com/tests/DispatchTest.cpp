#include <gtest/gtest.h>

#include "platform/com/testobject/TestAutomationObject.h"

namespace {

DISPID IdOf(IDispatch& object, const std::string& name) {
  DISPID id = 0;
  EXPECT_EQ(object.GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK) << name;
  return id;
}

// Invokes with the arguments given in rgvarg order (last source argument first).
HRESULT Call(IDispatch& object, DISPID id, uint16_t flags, std::vector<Variant> rgvarg,
             std::vector<DISPID> named, Variant* result, EXCEPINFO* info = nullptr) {
  DISPPARAMS params;
  params.rgvarg = rgvarg.empty() ? nullptr : rgvarg.data();
  params.cArgs = static_cast<uint32_t>(rgvarg.size());
  params.rgdispidNamedArgs = named.empty() ? nullptr : named.data();
  params.cNamedArgs = static_cast<uint32_t>(named.size());
  return object.Invoke(id, IID_NULL, 0, flags, &params, result, info, nullptr);
}

TEST(Dispatch, NamesIgnoreCaseAndUnknownNamesAreReported) {
  ComPtr<TTestAutomationObject> object(new TTestAutomationObject());
  EXPECT_EQ(IdOf(*object, "value"), IdOf(*object, "VALUE"));
  std::string names[] = {"NoSuchMember"};
  DISPID id = 7;
  EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
  EXPECT_EQ(object->GetIDsOfNames(IDispatch::StaticInterface().IID(), names, 1, 0, &id),
            DISP_E_UNKNOWNINTERFACE);
}

TEST(Dispatch, QueryInterfaceAnswersDispatchAndUnknownWithOneIdentity) {
  ComPtr<TTestAutomationObject> object(new TTestAutomationObject());
  ComPtr<IDispatch> dispatch = platform::com::QueryAs<IDispatch>(object.Get());
  ComPtr<IUnknown> unknown = platform::com::QueryAs<IUnknown>(dispatch.Get());
  ASSERT_TRUE(dispatch && unknown);
  EXPECT_EQ(unknown.Get(), static_cast<IUnknown*>(object.Get()));
  EXPECT_EQ(object->RefCount(), 3);
}

TEST(Dispatch, MethodGetsArgumentsInSourceOrderAndReturnsItsResult) {
  ComPtr<TTestAutomationObject> object(new TTestAutomationObject());
  Variant result;
  // rgvarg holds the last argument first.
  ASSERT_EQ(Call(*object, IdOf(*object, "M"), DISPATCH_METHOD, {Variant("t"), Variant(1)}, {}, &result), S_OK);
  EXPECT_EQ(result.AsInteger(), 2);
}

TEST(Dispatch, PropertyPutNeedsTheNamedValueAndIndexesComeFirst) {
  ComPtr<TTestAutomationObject> object(new TTestAutomationObject());
  DISPID value = IdOf(*object, "Value"), item = IdOf(*object, "Item");
  EXPECT_EQ(Call(*object, value, DISPATCH_PROPERTYPUT, {Variant(5)}, {}, nullptr), DISP_E_PARAMNOTOPTIONAL);
  EXPECT_EQ(Call(*object, value, DISPATCH_PROPERTYPUT, {Variant(5)}, {DISPID_PROPERTYPUT}, nullptr), S_OK);
  Variant got;
  EXPECT_EQ(Call(*object, value, DISPATCH_PROPERTYGET, {}, {}, &got), S_OK);
  EXPECT_EQ(got.AsInteger(), 5);
  // Item(2) = "x": rgvarg = value, index.
  EXPECT_EQ(Call(*object, item, DISPATCH_PROPERTYPUT, {Variant("x"), Variant(2)}, {DISPID_PROPERTYPUT}, nullptr), S_OK);
  EXPECT_EQ(Call(*object, item, DISPATCH_PROPERTYGET, {Variant(2)}, {}, &got), S_OK);
  EXPECT_EQ(got.AsString(), "x");
  // A get asked together with a method answers as the property.
  EXPECT_EQ(Call(*object, value, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, {}, &got), S_OK);
  EXPECT_EQ(got.AsInteger(), 5);
}

TEST(Dispatch, BadBlocksAndCallsGiveCodesNotCrashes) {
  ComPtr<TTestAutomationObject> object(new TTestAutomationObject());
  DISPID m = IdOf(*object, "M"), value = IdOf(*object, "Value"), item = IdOf(*object, "Item");
  Variant result;
  EXPECT_EQ(object->Invoke(m, IID_NULL, 0, DISPATCH_METHOD, nullptr, &result, nullptr, nullptr), E_INVALIDARG);
  DISPPARAMS missingArray;
  missingArray.cArgs = 2;
  EXPECT_EQ(object->Invoke(m, IID_NULL, 0, DISPATCH_METHOD, &missingArray, &result, nullptr, nullptr), E_INVALIDARG);
  Variant one[1] = {Variant(1)};
  DISPID named[2] = {DISPID_PROPERTYPUT, 3};
  DISPPARAMS moreNamed{one, named, 1, 2};
  EXPECT_EQ(object->Invoke(value, IID_NULL, 0, DISPATCH_PROPERTYPUT, &moreNamed, nullptr, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(Call(*object, 99, DISPATCH_METHOD, {}, {}, &result), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Call(*object, value, DISPATCH_METHOD, {}, {}, &result), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Call(*object, m, DISPATCH_METHOD, {Variant(1)}, {5}, &result), DISP_E_NONAMEDARGS);
  EXPECT_EQ(Call(*object, item, DISPATCH_PROPERTYGET, {}, {}, &result), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Call(*object, item, DISPATCH_PROPERTYGET, {Variant(9)}, {}, &result), DISP_E_BADINDEX);
  EXPECT_EQ(Call(*object, item, DISPATCH_PROPERTYGET, {Variant("abc")}, {}, &result), DISP_E_EXCEPTION);
}

TEST(Dispatch, RaisedFailureFillsExceptionInfo) {
  ComPtr<TTestAutomationObject> object(new TTestAutomationObject());
  EXCEPINFO info;
  Variant result;
  EXPECT_EQ(Call(*object, IdOf(*object, "Fail"), DISPATCH_METHOD, {}, {}, &result, &info), DISP_E_EXCEPTION);
  EXPECT_EQ(info.bstrDescription, "Test failure");
  EXPECT_EQ(info.bstrSource, "Velmoran");
  EXPECT_EQ(info.scode, E_FAIL);
}

}  // namespace
