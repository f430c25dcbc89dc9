#include "platform/objects/ClassInfo.h"

#include <gtest/gtest.h>

namespace {

struct IShape {
  LUMTREX_INTERFACE(IShape, void, "{11111111-2222-3333-4444-555555555555}")
  virtual ~IShape() = default;
  virtual int Corners() const = 0;
};

struct IPolygon : IShape {
  LUMTREX_INTERFACE(IPolygon, IShape, "{11111111-2222-3333-4444-666666666666}")
};

class TAnimal : public TObject {
  LUMTREX_CLASS(TAnimal, TObject)
public:
  virtual int Legs() const = 0;
};

class TDog : public TAnimal {
  LUMTREX_CLASS(TDog, TAnimal)
public:
  int Legs() const override { return 4; }
};

class TPuppy : public TDog {
  LUMTREX_CLASS_NAMED(TPuppy, TDog, "TSmallDog")
};

class TSquare : public TObject, public IPolygon {
  LUMTREX_CLASS(TSquare, TObject, IPolygon)
public:
  int Corners() const override { return 4; }
};

class TOwned : public TObject {
  LUMTREX_CLASS(TOwned, TObject)
public:
  static TObject* CreateInstance(TObject* owner) { return new TOwned(owner); }
  explicit TOwned(TObject* owner) : FOwner(owner) {}
  TObject* FOwner;
};

}  // namespace

TEST(ClassInfo, NamesParentsAndDescent) {
  EXPECT_EQ(TDog::StaticClass().Name(), "TDog");
  EXPECT_EQ(TDog::StaticClass().Parent(), &TAnimal::StaticClass());
  EXPECT_EQ(TObject::StaticClass().Parent(), nullptr);
  EXPECT_EQ(TPuppy::StaticClass().Name(), "TSmallDog");

  TPuppy puppy;
  const TObject& asObject = puppy;
  EXPECT_EQ(asObject.ClassName(), "TSmallDog");
  EXPECT_TRUE(asObject.Is<TDog>());
  EXPECT_TRUE(asObject.Is<TAnimal>());
  EXPECT_TRUE(asObject.Is<TObject>());
  EXPECT_FALSE(TDog().Is<TPuppy>());
  EXPECT_FALSE(asObject.Is<TSquare>());
  EXPECT_EQ(ObjectAs<TDog>(&asObject), &puppy);
  EXPECT_EQ(ObjectAs<TSquare>(&asObject), nullptr);
}

TEST(ClassInfo, FactoriesCreateTheExactClass) {
  auto obj = TPuppy::StaticClass().Create();
  EXPECT_EQ(&obj->ClassType(), &TPuppy::StaticClass());
  auto dog = TPuppy::StaticClass().CreateAs<TDog>();
  EXPECT_EQ(dog->Legs(), 4);

  EXPECT_FALSE(TAnimal::StaticClass().CanCreate());
  EXPECT_THROW(TAnimal::StaticClass().Create(), Exception);
  EXPECT_THROW(TSquare::StaticClass().CreateAs<TDog>(), Exception);

  TDog owner;
  auto owned = TOwned::StaticClass().CreateAs<TOwned>(&owner);
  EXPECT_EQ(owned->FOwner, &owner);
}

TEST(ClassInfo, InterfacesAnswerWhatTheClassDeclares) {
  TSquare square;
  TObject* asObject = &square;
  IPolygon* polygon = asObject->GetInterface<IPolygon>();
  ASSERT_NE(polygon, nullptr);
  EXPECT_EQ(polygon->Corners(), 4);
  EXPECT_EQ(static_cast<TSquare*>(polygon), &square);
  // Only declared interfaces answer, as on the platform.
  EXPECT_EQ(asObject->GetInterface<IShape>(), nullptr);
  EXPECT_EQ(TDog().GetInterface(IPolygon::StaticInterface().IID()), nullptr);

  EXPECT_TRUE(IPolygon::StaticInterface().IsOrDescendsFrom(IShape::StaticInterface()));
  EXPECT_FALSE(IShape::StaticInterface().IsOrDescendsFrom(IPolygon::StaticInterface()));
  EXPECT_THROW(TInterfaceInfo("IBad", "{nope}", nullptr), EConvertError);
}
