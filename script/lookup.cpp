// Lookups of the adapter: what a name a script reads, writes or calls is
// bound to, in the order class, constant, function, external function,
// automation function, simple cast; then source variables and units; then
// the host's handlers.
#include <cstdint>

#include "adapter.h"
#include "automation.h"
#include "cp1251.h"
#include "datatypes.h"
#include "errors.h"
#include "published.h"
#include "scriptowned.h"
#include "values.h"

namespace {

// Raised by ClassLookup when a class name is applied to more than one value.
constexpr int32_t kTooManyParams = 181;
// Raised when a cast gets no value or a value it cannot make an object of, and when a member name
// on a class reference matched only instance members.
constexpr int32_t kTypeMismatch = 53;

// The cast is unchecked, so Entry must match the kind of entry the list was filled with.
template <class Entry>
const Entry& At(const TInterpreterIdentifierList& list, size_t i) {
  return static_cast<const Entry&>(*list.Item(i));
}

// The object of a call as registered entries are matched against it: an
// entry fits an instance of its class or of a descendant; a class member
// also fits exactly its class reference (a class method registered for a
// base class is not reached through a descendant's class reference). An
// instance member never meets a class reference, so that no callback finds
// itself without its instance.
class TCallTarget {
 public:
  // Built once per lookup; refused_ starts false and only Fits can set it.
  explicit TCallTarget(const TInterpreterArgs& args) : instance_(args.Instance()), classRef_(args.ClassRef()) {}
  // With an instance, any entry whose ClassRef is an ancestor fits, whether it is a class member
  // or not. With only a class reference, the pointers must be equal. An entry with no ClassRef
  // never fits.
  bool Fits(const TInterpreterMethod& m) {
    if (!m.ClassRef) return false;
    if (instance_) return instance_->InheritsFrom(*m.ClassRef);
    if (classRef_ != m.ClassRef) return false;
    if (!m.ClassMember) refused_ = true;
    return m.ClassMember;
  }
  // An instance member of the class was named on its class reference.
  bool Refused() const { return refused_; }

 private:
  TObject* instance_;
  const TClassInfo* classRef_;
  bool refused_ = false;
};

// Only these two kinds reach member lookups; records, interfaces and dispatch values take their
// own paths.
bool IsObjectOrClass(const TInterpreterArgs& args) {
  return args.ObjKind == ObjectVarType() || args.ObjKind == ClassVarType();
}

// Calls `visit` on every entry of a sorted list named `name`, first to last,
// until it returns true.
template <class F>
bool WalkName(const TInterpreterIdentifierList& list, std::string_view name, F visit) {
  size_t i = 0;
  // A miss leaves i unused; on a hit the loop keeps going only while the names still match
  // case-insensitively.
  if (!list.Find(name, i)) return false;
  for (; i < list.Count() && cp1251::SameText(list.Item(i)->Name, name); ++i)
    if (visit(*list.Item(i))) return true;
  return false;
}

// A class name applied to a value: objects and class references stay what
// they are, nil, Null and an unassigned value become the nil object; any
// other value is refused rather than re-tagged as an object.
Variant ClassCast(const Variant& value) {
  TVarType type = value.VarType();
  if (type == ObjectVarType() || type == ClassVarType()) return value;
  // A pointer with zero bits is how ConstLookup's nil arrives, so TFoo(nil) yields the nil object,
  // while a non-zero pointer is refused.
  if (value.IsEmptyOrNull() || (type == PointerVarType() && value.Bits() == 0)) return ObjectToValue(nullptr);
  RaiseError(kTypeMismatch, -1);
}

// A simple type name applied to values: the first is cast, any others are
// read and ignored.
bool SimpleCast(const std::string& identifier, Variant& value, const TInterpreterArgs& args) {
  // varEmpty marks a name that is not a simple type, so PlainName reports a miss instead of
  // raising.
  TVarType kind = TypeNameToKind(identifier);
  if (kind == varEmpty) return false;
  // A type name with no value to cast is a mismatch, not a miss, so lookup does not go on to the
  // host's handlers.
  if (args.Count == 0) RaiseError(kTypeMismatch, -1);
  // The object kind goes through ClassCast so that only nil-like values become objects.
  value = kind == ObjectVarType() ? ClassCast(args.Values[0]) : CastValue(args.Values[0], kind);
  return true;
}

// A linear scan rather than Find, because an entry must match both the member name and the
// holder's record type name; the first entry with a callback that matches both is called.
template <class Entry>
bool CallRecordAccessor(const TInterpreterIdentifierList& list, const TInterpreterRecHolder& holder,
                        const std::string& identifier, Variant& value, TInterpreterArgs& args) {
  for (size_t i = 0; i < list.Count(); ++i) {
    const auto& m = At<Entry>(list, i);
    if (!m.RecordType || !m.Callback || !cp1251::SameText(m.Name, identifier) ||
        !cp1251::SameText(m.RecordType->Name, holder.RecordTypeName()))
      continue;
    // Set before CheckArgs and the callback, so both see the name as written in the script.
    args.Identifier = identifier;
    CheckArgs(args, m.ParamCount, m.ParamTypes);
    m.Callback(value, args);
    return true;
  }
  return false;
}

}  // namespace

// The shared path for registered entries. The entry is passed both as identifier and as call
// description. BeforeHostCall receives the entry's Data and runs before the argument check, so it
// runs even when the arguments are then rejected.
void TInterpreterAdapter::CallEntry(TInterpreterExpression* expression, const TInterpreterIdentifier& entry,
                                    const TInterpreterCall& call, Variant& value, TInterpreterArgs& args) {
  args.Identifier = entry.Name;
  BeforeHostCall(expression, args, entry.Data);
  CheckArgs(args, call.ParamCount, call.ParamTypes);
  call.Callback(value, args);
}

bool TInterpreterAdapter::CallMember(const TInterpreterIdentifierList& list, TInterpreterExpression* expression,
                                     const std::string& identifier, Variant& value, TInterpreterArgs& args) {
  // The target is shared across the walk, so a refusal seen on any entry of the name survives
  // until the walk ends.
  TCallTarget target(args);
  bool called = WalkName(list, identifier, [&](const TInterpreterIdentifier& item) {
    const auto& m = static_cast<const TInterpreterMethod&>(item);
    // The first fitting entry with a callback wins; later entries of the same name are never
    // tried.
    if (!m.Callback || !target.Fits(m)) return false;
    CallEntry(expression, m, m, value, args);
    return true;
  });
  // Raising here stops the caller from falling through to other lookups, which could otherwise
  // serve an instance member without its instance.
  if (!called && target.Refused()) RaiseError(kTypeMismatch, -1);
  return called;
}

bool TInterpreterAdapter::GetterLookup(TInterpreterExpression* expression, const std::string& identifier,
                                       Variant& value, TInterpreterArgs& args) {
  TObject* obj = args.Instance();
  // Published properties win over registered getters of the same name. A class reference has no
  // instance and skips straight to the getters.
  if (obj && ReadPublishedProperty(*obj, identifier, value)) return true;
  if (CallMember(getters_, expression, identifier, value, args)) return true;
  // Free is handled only on instances, and only once neither a property nor a getter claimed the
  // name.
  if (!obj || !cp1251::SameText(identifier, "Free")) return false;
  // Only what scripts created is destroyed; anything else merely loses
  // this reference.
  FreeScriptObject(obj);
  // Clearing the object reference and returning Null leaves the script holding Null rather than
  // the freed or released object.
  args.ClearObj();
  value = Variant::Null();
  return true;
}

bool TInterpreterAdapter::InterfaceLookup(TInterpreterExpression* expression, const std::string& identifier,
                                          Variant& value, TInterpreterArgs& args) {
  // The value's payload must be an interface wrapper; other payloads are a miss.
  const auto* intf = dynamic_cast<const TInterpreterInterface*>(args.Obj.PayloadPtr());
  if (!intf) return false;
  return WalkName(intfMethods_, identifier, [&](const TInterpreterIdentifier& item) {
    const auto& m = static_cast<const TInterpreterIntfMethod&>(item);
    // Entries of the name are tried in order, and the first whose Iid the interface supports is
    // called.
    if (!m.Callback || !intf->Supports(m.Iid)) return false;
    CallEntry(expression, m, m, value, args);
    return true;
  });
}

bool TInterpreterAdapter::RecordRead(const std::string& identifier, Variant& value, TInterpreterArgs& args) {
  TInterpreterRecHolder* holder = args.RecHolder();
  if (!holder) return false;
  // -1 stands for "no such field", both when the holder has no record type and when the field is
  // unknown.
  int32_t field = holder->RecordType() ? holder->RecordType()->FieldIndex(identifier) : -1;
  if (field >= 0) {
    // Fields come before registered record getters, so a field hides a getter of the same name.
    value = ReadRecordField(*holder, static_cast<size_t>(field));
    return true;
  }
  return CallRecordAccessor<TInterpreterRecMethod>(recGetters_, *holder, identifier, value, args);
}

bool TInterpreterAdapter::RecordWrite(const std::string& identifier, const Variant& value, TInterpreterArgs& args) {
  TInterpreterRecHolder* holder = args.RecHolder();
  if (!holder) return false;
  int32_t field = holder->RecordType() ? holder->RecordType()->FieldIndex(identifier) : -1;
  if (field >= 0) {
    WriteRecordField(*holder, static_cast<size_t>(field), value);
    return true;
  }
  // The setter callback takes a mutable value, so it gets a copy rather than the caller's const
  // value.
  Variant copy = value;
  return CallRecordAccessor<TInterpreterRecMethod>(recSetters_, *holder, identifier, copy, args);
}

bool TInterpreterAdapter::ClassLookup(TInterpreterExpression* expression, const std::string& identifier,
                                      Variant& value, TInterpreterArgs& args) {
  size_t i = 0;
  if (!classes_.Find(identifier, i)) return false;
  const auto& cls = At<TInterpreterClass>(classes_, i);
  // A bare class name yields its class reference, with no BeforeHostCall.
  if (args.Count == 0) {
    value = ClassToValue(cls.ClassRef);
    return true;
  }
  // TFoo(x, y) raises; TFoo(x) is a cast whose result follows ClassCast.
  if (args.Count > 1) RaiseError(kTooManyParams, -1);
  BeforeHostCall(expression, args, cls.Data);
  value = ClassCast(args.Values[0]);
  return true;
}

bool TInterpreterAdapter::ConstLookup(TInterpreterExpression* expression, const std::string& identifier,
                                      Variant& value, TInterpreterArgs& args) {
  // nil and Null are checked before registered constants, so registered constants with these names
  // are never reached.
  if (cp1251::SameText(identifier, "nil")) {
    value = PointerToValue(nullptr);
    return true;
  }
  if (cp1251::SameText(identifier, "Null")) {
    value = Variant::Null();
    return true;
  }
  size_t i = 0;
  if (!constants_.Find(identifier, i)) return false;
  const auto& c = At<TInterpreterConst>(constants_, i);
  BeforeHostCall(expression, args, c.Data);
  // The stored value is copied out, so the script cannot change the registered constant through
  // the result.
  CopyValue(value, c.Value);
  return true;
}

bool TInterpreterAdapter::ExtFunctionLookup(TInterpreterExpression* expression, const std::string& identifier,
                                            Variant& value, TInterpreterArgs& args) {
  // When disabled, external functions are skipped entirely and lookup moves on to automation
  // functions.
  if (ExtFunctionsDisabled) return false;
  for (size_t i = 0; i < extFunctions_.Count(); ++i) {
    const auto& f = At<TInterpreterExtFunction>(extFunctions_, i);
    if (!cp1251::SameText(f.Name, identifier)) continue;
    args.Identifier = identifier;
    BeforeHostCall(expression, args, f.Data);
    // Arguments are checked against the function's own descriptor, and the external call writes
    // its result into value.
    CheckArgs(args, f.Desc.ParameterCount, f.Desc.ParameterKinds);
    CallExternalFunction(f.Library, value);
    return true;
  }
  return false;
}

bool TInterpreterAdapter::PlainName(TInterpreterExpression* expression, const std::string& identifier,
                                    Variant& value, TInterpreterArgs& args) {
  // Each step runs only if the previous ones missed, so an earlier registry hides a later one with
  // the same name, and a type name is reached last.
  if (ClassLookup(expression, identifier, value, args)) return true;
  if (ConstLookup(expression, identifier, value, args)) return true;
  size_t i = 0;
  if (functions_.Find(identifier, i)) {
    // Only the entry Find lands on is considered. If it has no callback, the name falls through
    // instead of trying other entries of that name, unlike CallMember.
    const auto& f = At<TInterpreterMethod>(functions_, i);
    if (f.Callback) {
      CallEntry(expression, f, f, value, args);
      return true;
    }
  }
  if (ExtFunctionLookup(expression, identifier, value, args)) return true;
  if (AutomationFunction(identifier, value, args)) return true;
  return SimpleCast(identifier, value, args);
}

bool TInterpreterAdapter::SourceVarRead(const std::string& identifier, Variant& value,
                                        const TInterpreterArgs& args) const {
  // With no object, the empty unit name selects the variables outside any unit.
  if (!args.HasObj()) return srcVars_.GetValue({}, identifier, value);
  // Unit.Name: a variable of that unit; any other object has none.
  const auto* unit = ObjectAs<TInterpreterSrcUnit>(args.Instance());
  // Unit.Name works because SourceUnitLookup hands out the unit entry itself as the object value.
  return unit && srcVars_.GetValue(unit->Name, identifier, value);
}

bool TInterpreterAdapter::SourceUnitLookup(const std::string& identifier, Variant& value, TInterpreterArgs& args) {
  for (size_t i = 0; i < srcUnits_.Count(); ++i) {
    TInterpreterIdentifier* unit = srcUnits_.Item(i);
    if (!cp1251::SameText(unit->Name, identifier)) continue;
    // A unit name takes no arguments; Unit(1) fails the check instead of missing.
    CheckArgs(args, 0, {});
    value = ObjectToValue(unit);
    return true;
  }
  return false;
}

bool TInterpreterAdapter::RegistryName(TInterpreterExpression* expression, const std::string& identifier,
                                       Variant& value, TInterpreterArgs& args) {
  // A miss depends on nothing but the name and the registry: the lookups
  // read the arguments only once they have found the name.
  const uint64_t generation = LookupGeneration();
  // A remembered miss counts only for the same generation value, so once the generation changes,
  // earlier misses are not recalled. Hits are never cached.
  if (speedLayer_ && misses_.Recall(generation, identifier)) return false;
  if (PlainName(expression, identifier, value, args) || SourceVarRead(identifier, value, args) ||
      SourceUnitLookup(identifier, value, args))
    return true;
  if (speedLayer_) misses_.Remember(generation, identifier);
  return false;
}

bool TInterpreterAdapter::GetValue(TInterpreterExpression* expression, const std::string& identifier,
                                   Variant& value, TInterpreterArgs& args) {
  // The Find-based lookups rely on sorted lists, so sorting happens before any of them.
  EnsureSorted();
  // done starts true, so a handler that leaves it alone ends the chain as served. Only the
  // dispatch paths and the indexed plain-property fallback set it to served, which makes a handler
  // claim the name explicitly there.
  bool done = true;
  bool served = false;
  bool plain = false;
  if (args.Indexed) {
    if (args.ObjKind == RecordVarType()) {
      served = RecordRead(identifier, value, args);
      // Record access leaves the indexes to the evaluator, which applies them to the field or
      // getter result.
      if (served) args.IndexesUsed = false;
    } else if (args.HasObj() && IsObjectOrClass(args)) {
      served = CallMember(iGetters_, expression, identifier, value, args);
      if (served) {
        // An indexed getter consumed the indexes, so the evaluator must not apply them again.
        args.IndexesUsed = true;
      } else {
        // A plain property read through [ ]: the evaluator indexes its value.
        const int32_t indexes = args.Count;
        // Getters must see no arguments. The count is restored on both return and throw, so the
        // evaluator still finds the indexes, e.g. obj.Items[2] reads Items and then indexes it
        // with 2.
        args.Count = 0;
        try {
          served = GetterLookup(expression, identifier, value, args) ||
                   DirectLookup(expression, identifier, value, args);
        } catch (...) {
          args.Count = indexes;
          throw;
        }
        args.Count = indexes;
        done = served;
      }
    } else if (args.ObjKind == varDispatch) {
      served = LateBoundGet(identifier, value, args);
      if (served) args.IndexesUsed = true;
      done = served;
    }
  } else if (args.HasObj()) {
    if (IsObjectOrClass(args)) {
      served = GetterLookup(expression, identifier, value, args) || DirectLookup(expression, identifier, value, args);
    } else if (args.ObjKind == varUnknown) {
      served = InterfaceLookup(expression, identifier, value, args);
    } else if (args.ObjKind == RecordVarType()) {
      served = RecordRead(identifier, value, args);
    } else if (args.ObjKind == varDispatch) {
      served = LateBoundGet(identifier, value, args);
      done = served;
    }
  } else {
    // RegistryName already tried source variables and units, so plain names skip the retry below.
    plain = true;
    served = RegistryName(expression, identifier, value, args);
  }
  if (served) return true;
  if (!plain) {
    if (SourceVarRead(identifier, value, args)) return true;
    // Unit names are not looked up as members of objects or class references.
    if ((!args.HasObj() || !IsObjectOrClass(args)) && SourceUnitLookup(identifier, value, args)) return true;
  }
  for (const TInterpreterGetValue& handler : getHandlers_) {
    // Handlers run in registration order, and the first that leaves done true ends the lookup.
    handler(this, identifier, value, args, done);
    if (done) return true;
  }
  return false;
}

bool TInterpreterAdapter::SetValue(TInterpreterExpression* expression, const std::string& identifier,
                                   const Variant& value, TInterpreterArgs& args) {
  EnsureSorted();
  bool done = true;
  bool served = false;
  Variant copy = value;
  // Properties are written on instances only: a class reference has none to
  // write, so the name stays unserved there.
  TObject* obj = args.HasObj() && IsObjectOrClass(args) ? args.Instance() : nullptr;
  if (args.Indexed) {
    if (obj) {
      // Indexed writes are served only by indexed setters on instances; for records and dispatch
      // values they go straight to the handlers.
      served = CallMember(iSetters_, expression, identifier, copy, args);
      if (served) args.IndexesUsed = true;
    }
  } else if (args.HasObj()) {
    if (IsObjectOrClass(args)) {
      // The published property gets the original value, while a registered setter gets the mutable
      // copy.
      served = obj && (WritePublishedProperty(*obj, identifier, value) ||
                       CallMember(setters_, expression, identifier, copy, args));
    } else if (args.ObjKind == RecordVarType()) {
      served = RecordWrite(identifier, value, args);
    } else if (args.ObjKind == varDispatch) {
      served = LateBoundPut(identifier, value, args);
      done = served;
    }
  }
  if (served) return true;
  // Source variables take assignments only to plain names; Unit.Name is not written here.
  if (!args.HasObj() && srcVars_.SetValue(identifier, value)) return true;
  for (const TInterpreterSetValue& handler : setHandlers_) {
    handler(this, identifier, value, args, done);
    if (done) return true;
  }
  return false;
}

// Serves obj[i] when no name is involved. The first entry in list order with a callback whose
// ClassRef is an ancestor of the object is called, with no name matching. A nil object or a
// non-object value is a miss.
bool TInterpreterAdapter::DefaultIndexed(const TInterpreterIdentifierList& list, TInterpreterExpression* expression,
                                         const Variant& variable, Variant& value, TInterpreterArgs& args) {
  if (variable.VarType() != ObjectVarType()) return false;
  TObject* obj = ValueToObject(variable);
  if (!obj) return false;
  for (size_t i = 0; i < list.Count(); ++i) {
    const auto& m = At<TInterpreterMethod>(list, i);
    if (!m.Callback || !m.ClassRef || !obj->InheritsFrom(*m.ClassRef)) continue;
    // The callback needs the indexed object as its instance, which the evaluator did not put into
    // args.
    args.SetObj(variable);
    CallEntry(expression, m, m, value, args);
    return true;
  }
  return false;
}

bool TInterpreterAdapter::GetElement(TInterpreterExpression* expression, const Variant& variable, Variant& value,
                                     TInterpreterArgs& args) {
  return DefaultIndexed(idGetters_, expression, variable, value, args);
}

bool TInterpreterAdapter::SetElement(TInterpreterExpression* expression, const Variant& variable,
                                     const Variant& value, TInterpreterArgs& args) {
  // The callback takes a mutable value, so it gets a copy of the const input.
  Variant copy = value;
  return DefaultIndexed(idSetters_, expression, variable, copy, args);
}
