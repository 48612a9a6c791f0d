// Units, programs and host calls of script functions.
#include "units.h"

#include "adapter.h"
#include "cp1251.h"
#include "samename.h"
#include "datatypes.h"
#include "records.h"
#include "tokenizer.h"
#include "values.h"

namespace {

// Each record field takes this many bytes of the record's Size, whatever its declared type: the
// third field gets Offset 32, and the record's Size is 48 after three fields.
constexpr int32_t kRecordFieldSize = 16;

}  // namespace

// Section 0 means neither interface nor implementation has been seen. Compiled stays false until a
// Run or CompileUnit finishes without throwing.
void TInterpreterUnit::Init() {
  TInterpreterFunction::Init();
  if (ResetDeclarations) OwnAdapter().ClearSource();
  Section = 0;
  Compiled = false;
}

void TInterpreterUnit::Run() {
  auto scope = EnterRun();
  Init();
  NextToken();
  // The first token decides what the text is. `begin` or `var` runs it as a function body with no
  // arguments. `procedure` or `function` only declares it. `unit` parses the unit and then runs
  // its `main`. Anything else is evaluated as one expression, and its value becomes ResultValue.
  switch (Kind()) {
    case tkBegin:
    case tkVar:
      Args().Count = 0;
      RunFunction(nullptr);
      break;
    case tkProcedure:
    case tkFunction:
      try {
        ReadDeclaration();
      } catch (std::exception& e) {
        ApplyErrorContext(e, CurrentUnit());
        throw;
      }
      break;
    case tkUnit: {
      try {
        ParseUnit();
      } catch (std::exception& e) {
        ApplyErrorContext(e, CurrentUnit());
        throw;
      }
      const TInterpreterFunctionDesc* main = OwnAdapter().FindFunction(CurrentUnit(), "main", {});
      // The unit's declarations are already registered by ParseUnit when a missing `main` raises
      // code 55.
      if (!main) RaiseError(55, -1);
      Args().Clear();
      RunSourceFunction(*main);
      break;
    }
    default:
      try {
        Variant value;
        EvaluateExpression(value);
        ResultValue = std::move(value);
      } catch (std::exception& e) {
        // An expression belongs to no unit, so the error gets an empty unit context.
        ApplyErrorContext(e, {});
        throw;
      }
  }
  // Reached only when nothing threw, so a failed run leaves Compiled false and
  // CallScriptFunctionIn compiles the text again.
  Compiled = true;
}

// Registers a unit's declarations without running its `main`. The text must start with `unit`.
void TInterpreterUnit::CompileUnit() {
  auto scope = EnterRun();
  Init();
  try {
    NextToken();
    if (Kind() != tkUnit) RaiseExpected("'unit'");
    ParseUnit();
  } catch (std::exception& e) {
    ApplyErrorContext(e, CurrentUnit());
    throw;
  }
  Compiled = true;
}

void TInterpreterUnit::DeclareSourceVar(const std::string& name, const std::string& typeName, TVarType kind,
                                        const Variant& value, const TDataTypePtr& dataType) {
  OwnAdapter().AddSrcVar(currentUnit_, name, typeName, kind, value, dataType);
}

// Reads one declaration part starting at the current token. It returns false, consuming nothing,
// when that token opens no part, so each caller raises its own error.
bool TInterpreterUnit::ReadDeclarationPart(std::string& uses) {
  auto declare = [this](const std::string& name, const std::string& typeName, TVarType kind, const Variant& value,
                        const TDataTypePtr& dataType) { DeclareSourceVar(name, typeName, kind, value, dataType); };
  switch (Kind()) {
    case tkProcedure:
    case tkFunction:
      ReadDeclaration();
      // Every path of ReadDeclaration must leave the closing ';' as the current token.
      if (Kind() != tkSemicolon) RaiseExpected("';'");
      return true;
    case tkVar: ReadVarSection(declare); return true;
    case tkConst: ReadConstSection(declare); return true;
    case tkUses: ReadUses(uses); return true;
    case tkType: ReadTypeDeclaration(); return true;
    // Section 1 makes ReadDeclaration keep only headers; `implementation` switches it to 2 so
    // bodies are read.
    case tkInterface: Section = 1; return true;
    case tkImplementation: Section = 2; return true;
    default: return false;
  }
}

// Expects `unit` as the current token. It reads the unit's name and ';', then declaration parts
// until `end .`, and only then registers the unit with the whole text and its uses list.
void TInterpreterUnit::ParseUnit() {
  CheckStack();
  NextToken();
  if (Kind() != tkIdentifier) RaiseExpectedCode(302);
  currentUnit_ = TokenText();
  NextToken();
  if (Kind() != tkSemicolon) RaiseExpected("';'");
  std::string uses;
  for (;;) {
    NextToken();
    // tkEnd is the end of the text, so the text ran out before the closing `end`.
    if (Kind() == tkEnd) RaiseExpected("'end'");
    if (Kind() == tkEndKeyword) {
      NextToken();
      if (Kind() != tkDot) RaiseExpected("'.'");
      OwnAdapter().AddSrcUnit(currentUnit_, Source(), uses);
      return;
    }
    if (!ReadDeclarationPart(uses)) RaiseExpectedCode(303);
  }
}

// Names may be identifiers or string literals, and each is loaded before it is listed. Several
// uses clauses in one unit accumulate: `uses A, 'B';` appends "A,B", and a later `uses C;` makes
// it "A,B,C".
void TInterpreterUnit::ReadUses(std::string& uses) {
  for (;;) {
    NextToken();
    if (Kind() != tkIdentifier && Kind() != tkString) RaiseExpectedCode(302);
    std::string name = Kind() == tkString ? TokenValue().AsString() : TokenText();
    LoadUnit(name);
    if (!uses.empty()) uses += ",";
    uses += name;
    NextToken();
    // An `in` clause is passed over: one token for what follows `in`, one more to reach the ',' or
    // ';'.
    if (Kind() == tkIn) {
      NextToken();
      NextToken();
    }
    if (Kind() == tkSemicolon) return;
    if (Kind() != tkComma) RaiseExpected("','");
  }
}

void TInterpreterUnit::LoadUnit(const std::string& name) {
  // Either adapter knowing the name ends the call, so a unit's text is asked for and parsed at
  // most once per adapter state.
  if (OwnAdapter().UnitExists(name) || SharedAdapter().UnitExists(name)) return;
  CheckStack();
  // Known by name before its uses are read, so a unit using it in turn does
  // not load it again.
  OwnAdapter().AddSrcUnit(currentUnit_, {}, {});
  std::string text;
  // Code 56 is raised at the uses token when the host has no text for the unit.
  if (!AskUnitSource(name, text)) RaiseError(56, TokenStartPos(), name);
  TReaderState saved = SaveReader();
  std::string savedUnit = currentUnit_;
  int32_t savedSection = Section;
  // Reader position, unit name, section and source are all saved, because ParseUnit of the loaded
  // text overwrites each of them; restore puts them back on both the normal and the throwing path.
  TSourceText* savedSource = SwitchSource(text);
  auto restore = [&] {
    RestoreSource(savedSource);
    RestoreReader(saved);
    currentUnit_ = savedUnit;
    Section = savedSection;
  };
  try {
    SetPosition(0);
    Section = 0;
    NextToken();
    if (Kind() != tkUnit) RaiseExpected("'unit'");
    ParseUnit();
  } catch (std::exception& e) {
    // If the failure came before ParseUnit set a new unit name, currentUnit_ still equals
    // savedUnit, so the loaded unit's name is used; otherwise the innermost unit being parsed is
    // named.
    ApplyErrorContext(e, currentUnit_ == savedUnit ? name : currentUnit_);
    restore();
    throw;
  }
  restore();
}

bool TInterpreterUnit::AskUnitSource(const std::string& unitName, std::string& source) {
  // Without a handler no unit can be loaded. With one, only its `done` flag decides, whatever it
  // left in `source`.
  if (!OnGetUnitSource) return false;
  bool done = false;
  OnGetUnitSource(this, unitName, source, done);
  return done;
}

// Expects `procedure` or `function` as the current token. It fills `desc` with the unit, the name
// (with Qualifier for `Cls.Name`), the parameters and, for a function, the result type.
void TInterpreterUnit::ReadHeader(TInterpreterFunctionDesc& desc) {
  bool isFunction = Kind() == tkFunction;
  NextToken();
  if (Kind() != tkIdentifier) RaiseExpectedCode(302);
  desc.UnitName = currentUnit_;
  desc.Name = TokenText();
  NextToken();
  if (Kind() == tkDot) {
    NextToken();
    if (Kind() != tkIdentifier) RaiseExpectedCode(302);
    desc.Qualifier = desc.Name;
    desc.Name = TokenText();
    NextToken();
  }
  if (Kind() == tkOpenParen) {
    for (;;) {
      NextToken();
      // `()` counts as an empty list only before any parameter is read; after a ';' a ')' falls
      // through and fails as a missing identifier.
      if (Kind() == tkCloseParen && desc.ParameterCount == 0) break;
      TVarType flag = 0;
      if (Kind() == tkVar || Kind() == tkConst) {
        // `var` and `const` become a flag OR'd into the kind of every name in the group.
        flag = Kind() == tkVar ? varByRef : kConstParamFlag;
        NextToken();
      }
      std::vector<std::string> names;
      for (;;) {
        if (Kind() != tkIdentifier) RaiseExpectedCode(302);
        names.push_back(TokenText());
        NextToken();
        if (Kind() != tkComma) break;
        NextToken();
      }
      if (Kind() != tkColon) RaiseExpected("':'");
      NextToken();
      if (Kind() != tkIdentifier) RaiseExpectedCode(302);
      std::string typeName = TokenText();
      TVarType kind = TypeNameToKind(typeName);
      // Whatever follows the type name up to the group's end is passed over.
      do {
        NextToken();
        if (Kind() == tkEnd) RaiseExpected("')'");
      } while (Kind() != tkSemicolon && Kind() != tkCloseParen);
      // `a, b: Integer` yields two parameters with the same type name and kind.
      for (const std::string& n : names) {
        // Raises code 181 before writing past the kMaxCallArgs slots.
        if (desc.ParameterCount >= kMaxCallArgs) RaiseError(181, TokenStartPos());
        size_t k = static_cast<size_t>(desc.ParameterCount++);
        desc.ParameterNames[k] = n;
        desc.ParameterTypeNames[k] = typeName;
        desc.ParameterKinds[k] = static_cast<TVarType>(kind | flag);
      }
      if (Kind() == tkCloseParen) break;
    }
    NextToken();
  }
  if (isFunction) {
    if (Kind() != tkColon) RaiseExpected("':'");
    NextToken();
    desc.ResultType = ReadDataType(&desc.ResultTypeName);
    // A result type with no value kind is kept as varVariant.
    desc.ResultKind = desc.ResultType->ValueKind() ? desc.ResultType->ValueKind() : varVariant;
  }
  if (Kind() != tkSemicolon) RaiseExpected("';'");
  // Taken while the header's ';' is the current token. RunSourceFunction sets this position and
  // reads the next token, so the body is read from there.
  desc.BodyStart = static_cast<int32_t>(Position());
}

void TInterpreterUnit::ReadDeclaration() {
  CheckStack();
  TInterpreterFunctionDesc desc;
  ReadHeader(desc);
  // Lets the interface section return to the header's ';' after looking one token ahead.
  TReaderState atHeaderEnd = SaveReader();
  NextToken();
  if (Kind() == tkExternal) {
    ReadExternal(desc);
    return;
  }
  // In the interface section nothing is registered here and nothing past the header is consumed.
  if (Section == 1) {
    RestoreReader(atHeaderEnd);
    return;
  }
  // Local sections before `begin` are passed over token by token, not declared; reaching the end
  // of the text raises.
  while (Kind() != tkBegin) {
    if (Kind() == tkEnd) RaiseExpected("'begin'");
    NextToken();
  }
  SkipBlock();
  std::vector<TVarType> kinds(desc.ParameterKinds.begin(), desc.ParameterKinds.begin() + desc.ParameterCount);
  std::vector<std::string> typeNames(desc.ParameterTypeNames.begin(),
                                     desc.ParameterTypeNames.begin() + desc.ParameterCount);
  std::vector<std::string> names(desc.ParameterNames.begin(), desc.ParameterNames.begin() + desc.ParameterCount);
  // Registers the body from BodyStart up to the position after SkipBlock. The fixed parameter
  // arrays are cut to ParameterCount entries.
  OwnAdapter().AddSrcFun(currentUnit_, desc.Name, desc.Qualifier, desc.BodyStart, static_cast<int32_t>(Position()),
                         desc.ParameterCount, kinds, typeNames, names, desc.ResultKind, desc.ResultTypeName,
                         desc.ResultType);
}

void TInterpreterUnit::ReadExternal(const TInterpreterFunctionDesc& desc) {
  NextToken();
  std::string library;
  // The library is either a string literal or a name whose value is looked up with fresh
  // arguments; an unknown name raises code 104.
  if (Kind() == tkString) {
    library = TokenValue().AsString();
  } else if (Kind() == tkIdentifier) {
    std::string name = TokenText();
    Variant value;
    ArgsScope lookup(*this);
    if (!GetValue(name, value, lookup.Fresh())) RaiseError(104, TokenStartPos(), name);
    library = value.AsString();
  } else {
    RaiseExpectedCode(308);
  }
  NextToken();
  std::string functionName;
  // Exactly one of functionName and ordinal is set: an `index` entry leaves functionName empty,
  // and a `name` entry leaves ordinal at -1.
  int32_t ordinal = -1;
  if (Kind() == tkIdentifier && cp1251::SameText(TokenText(), "name")) {
    NextToken();
    if (Kind() != tkString) RaiseExpectedCode(308);
    functionName = TokenValue().AsString();
  } else if (Kind() == tkIdentifier && cp1251::SameText(TokenText(), "index")) {
    NextToken();
    if (Kind() != tkInteger) RaiseExpectedCode(306);
    ordinal = TokenValue().AsInteger();
  } else {
    RaiseExpected("'name' or 'index'");
  }
  // Moves past the name or index, so the caller checks the ';'.
  NextToken();
  std::vector<TVarType> kinds(desc.ParameterKinds.begin(), desc.ParameterKinds.begin() + desc.ParameterCount);
  OwnAdapter().AddExtFun(currentUnit_, desc.Name, 0, library, functionName, ordinal, desc.ParameterCount, kinds,
                         desc.ResultKind);
}

void TInterpreterUnit::ReadTypeDeclaration() {
  NextToken();
  if (Kind() != tkIdentifier) RaiseExpectedCode(302);
  std::string name = TokenText();
  NextToken();
  if (Kind() != tkEqual) RaiseExpected("'='");
  NextToken();
  // Only `class` and `record` types can be declared; anything else raises code 305.
  if (Kind() == tkClass)
    ReadClassType(name);
  else if (Kind() == tkRecord)
    ReadRecordType(name);
  else
    RaiseExpectedCode(305);
}

// Exactly one parent name in parentheses is required, and it is not kept. A method header ends the
// field part until the next visibility keyword, so a field after a method raises code 303.
void TInterpreterUnit::ReadClassType(const std::string& name) {
  NextToken();
  if (Kind() != tkOpenParen) RaiseExpected("'('");
  NextToken();
  if (Kind() != tkIdentifier) RaiseExpectedCode(302);
  NextToken();
  if (Kind() != tkCloseParen) RaiseExpected("')'");
  auto cls = std::make_unique<TInterpreterClass>(currentUnit_, name);
  TInterpreterVarList& fields = cls->Vars;
  std::string unit = currentUnit_;
  auto declare = [&fields, &unit](const std::string& n, const std::string& typeName, TVarType kind,
                                  const Variant& value, const TDataTypePtr&) {
    fields.DeclareVariable(unit, n, typeName, kind, value);
  };
  bool fieldsAllowed = true;
  for (;;) {
    NextToken();
    int32_t kind = Kind();
    if (kind == tkEnd) RaiseExpected("'end'");
    if (kind == tkEndKeyword) break;
    if (kind == tkPublic || kind == tkPrivate || kind == tkProtected || kind == tkPublished) {
      fieldsAllowed = true;
      continue;
    }
    if (kind == tkIdentifier && fieldsAllowed) {
      // A field group reads like a var section that starts at its name.
      PushBackToken();
      ReadVarSection(declare);
      continue;
    }
    if (kind == tkProcedure || kind == tkFunction) {
      TInterpreterFunctionDesc dropped;
      // Method headers are parsed for syntax only; their descriptions are dropped.
      ReadHeader(dropped);
      fieldsAllowed = false;
      continue;
    }
    RaiseExpectedCode(303);
  }
  NextToken();
  if (Kind() != tkSemicolon) RaiseExpected("';'");
  // The adapter takes the class only once `end;` has been read; on an error before that, the
  // unique_ptr frees it.
  OwnAdapter().AddOwnedObject(std::move(cls));
}

void TInterpreterUnit::ReadRecordType(const std::string& name) {
  auto record = std::make_shared<TInterpreterRecord>(currentUnit_, name);
  TInterpreterRecord& r = *record;
  // Every field is a generic value; its declared type gives its start.
  auto declare = [&r](const std::string& n, const std::string&, TVarType, const Variant&,
                      const TDataTypePtr& dataType) {
    // Raises code 2 once kMaxRecordFields fields are declared.
    if (r.Fields.size() >= kMaxRecordFields) RaiseError(2, -1, "Too many record fields");
    TInterpreterRecordField field;
    field.Name = n;
    field.Offset = r.Size;
    // The declared kind is ignored; only the data type is kept for the field's start value.
    field.Kind = varEmpty;
    field.DataType = dataType;
    r.Fields.push_back(std::move(field));
    r.Size += kRecordFieldSize;
  };
  ReadVarSection(declare);
  NextToken();
  if (Kind() != tkEndKeyword) RaiseExpected("'end'");
  NextToken();
  if (Kind() != tkSemicolon) RaiseExpected("';'");
  OwnAdapter().AddRecordType(std::move(record));
}

void TInterpreterUnit::RunSourceFunction(const TInterpreterFunctionDesc& desc) {
  CheckStack();
  // PushState is paired with the PopState in restore, on every exit path.
  PushState();
  // Only a call into another unit changes the current one, and only such a
  // call has it to put back.
  std::string savedUnit;
  bool unitChanged = false;
  TSourceText* savedSource = nullptr;
  bool switched = false;
  // A call within the current unit keeps both text and name.
  if (!SameName(desc.UnitName, currentUnit_)) {
    // A unit still being read has no text yet: its functions run in that
    // empty text and fail there, never at their offsets in another text.
    std::string text = OwnAdapter().GetUnitSource(desc.UnitName);
    // The text is switched only when it differs, so two units with equal text share the current
    // one.
    if (text != Source()) {
      savedSource = SwitchSource(text);
      switched = true;
    }
    savedUnit = std::move(currentUnit_);
    currentUnit_ = desc.UnitName;
    unitChanged = true;
  }
  auto restore = [&] {
    if (switched) RestoreSource(savedSource);
    if (unitChanged) currentUnit_ = std::move(savedUnit);
    PopState();
  };
  try {
    // Reading resumes at BodyStart, and the first body token is read before RunFunction starts.
    SetPosition(static_cast<size_t>(desc.BodyStart));
    NextToken();
    RunFunction(&desc);
  } catch (std::exception& e) {
    ApplyErrorContext(e, currentUnit_);
    restore();
    throw;
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

const TInterpreterFunctionDesc* TInterpreterUnit::RecalledCall(const std::string& identifier,
                                                                const TInterpreterArgs& args) {
  const TCallMemo& m = callMemo_;
  // The memo answers only for a plain call: speed layer on, same name bytes, no index, no object,
  // no OnGetValue handler, the same unit, and both adapters' miss stamps unchanged since it was
  // recorded. Otherwise nullptr sends the caller to LookUpCall.
  if (!speedLayer_ || !m.Desc || !SameBytes(m.Name, identifier) || args.Indexed || OnGetValue || args.HasObj()) return nullptr;
  if (!SameBytes(m.Unit, currentUnit_)) return nullptr;
  if (OwnAdapter().PlainMissStamp() != m.Own || SharedAdapter().PlainMissStamp() != m.Shared) return nullptr;
  return m.Desc;
}

const TInterpreterFunctionDesc* TInterpreterUnit::LookUpCall(const std::string& identifier, Variant& value,
                                                             TInterpreterArgs& args, bool& served) {
  // Read before the lookup: a change made while it runs must not be taken
  // for the state the miss was seen in.
  const bool plain = !args.Indexed && !args.HasObj() && !OnGetValue;
  const uint64_t own = OwnAdapter().PlainMissStamp();
  const uint64_t shared = SharedAdapter().PlainMissStamp();
  // A value the base lookup serves wins over any script function of that name.
  served = TInterpreterExpression::GetValue(identifier, value, args);
  if (served) return nullptr;
  const TInterpreterFunctionDesc* desc = nullptr;
  // With no object the current unit is searched. A source unit object searches that unit; an
  // instance of a class owned by this adapter searches that class's methods by its name. Any other
  // object finds nothing.
  if (!args.HasObj()) {
    desc = OwnAdapter().FindFunction(currentUnit_, identifier, {});
  } else if (TObject* obj = args.Instance()) {
    if (auto* unit = ObjectAs<TInterpreterSrcUnit>(obj)) {
      desc = OwnAdapter().FindFunction(unit->Name, identifier, {});
    } else if (auto* cls = ObjectAs<TInterpreterClass>(obj); cls && OwnAdapter().OwnsClass(cls)) {
      // An instance of a class declared in script source: its own methods.
      desc = OwnAdapter().FindFunction(cls->Unit, identifier, cls->Name);
    }
  }
  // A zero stamp from either adapter keeps the call out of the memo.
  if (desc && plain && own && shared && !OnGetValue) {
    KeepOrAssign(callMemo_.Name, identifier);
    KeepOrAssign(callMemo_.Unit, currentUnit_);
    callMemo_.Own = own;
    callMemo_.Shared = shared;
    callMemo_.Desc = desc;
  }
  return desc;
}

bool TInterpreterUnit::GetValue(const std::string& identifier, Variant& value, TInterpreterArgs& args) {
  // Frame values come first, then the memo, then the full lookup.
  if (FrameValue(identifier, value, args)) return true;
  const TInterpreterFunctionDesc* desc = RecalledCall(identifier, args);
  if (!desc) {
    bool served = false;
    desc = LookUpCall(identifier, value, args, served);
    if (served) return true;
  }
  if (!desc) return false;
  CheckArgs(args, desc->ParameterCount, desc->ParameterKinds);
  TInterpreterArgs* saved = args_;
  // The caller's args stay installed for the whole call, and the previous args_ is restored even
  // when the call throws.
  args_ = &args;
  try {
    RunSourceFunction(*desc);
  } catch (...) {
    args_ = saved;
    throw;
  }
  args_ = saved;
  value = ResultValue;
  return true;
}

Variant TInterpreterUnit::CallScriptFunction(const std::string& name, const std::vector<Variant>& args) {
  Variant result;
  // Passes no instance, an empty unit name and no prepared arguments, so `args` is copied into the
  // unit's own list.
  CallScriptFunctionIn(nullptr, {}, name, args, nullptr, result);
  return result;
}

void TInterpreterUnit::CallScriptFunctionIn(TObject* instance, const std::string& unitName, const std::string& name,
                                            const std::vector<Variant>& args, TInterpreterArgs* callArgs,
                                            Variant& result) {
  auto scope = EnterRun();
  // The first call, or any call after a failed run, compiles the unit without running `main`.
  if (!Compiled) CompileUnit();
  const TInterpreterFunctionDesc* desc = OwnAdapter().FindFunction(unitName, name, {});
  if (!desc) RaiseError(104, -1, name);
  TInterpreterArgs* use = callArgs;
  if (!use) {
    use = &ownArgs_;
    use->Clear();
    // The count is checked after Clear and before any Add, so too many arguments leave ownArgs_
    // empty.
    if (args.size() > static_cast<size_t>(kMaxCallArgs)) RaiseError(181, -1);
    for (const Variant& a : args) use->Add(a);
  }
  // Loop and exit flags from an earlier run are cleared so they cannot cut this call short.
  break_ = continue_ = exit_ = false;
  lastError_.Clear();
  TObject* savedInstance = instance_;
  TInterpreterArgs* savedArgs = args_;
  instance_ = instance;
  args_ = use;
  try {
    RunSourceFunction(*desc);
  } catch (...) {
    instance_ = savedInstance;
    args_ = savedArgs;
    throw;
  }
  instance_ = savedInstance;
  args_ = savedArgs;
  result = ResultValue;
}

void TInterpreterProgram::SetPas(std::vector<std::string> lines) {
  pas_ = std::move(lines);
  std::string text;
  for (size_t i = 0; i < pas_.size(); ++i) {
    // Lines are joined with CRLF and no break after the last: {"a", "b"} gives "a\r\nb".
    if (i) text += "\r\n";
    text += pas_[i];
  }
  SetSource(std::move(text));
}

bool IsProgramText(std::string_view text) {
  constexpr std::string_view kWord = "program ";
  // A case-insensitive match of "program " at offset 0; leading blanks, or a line break after the
  // word, make the text run as a unit.
  return text.size() >= kWord.size() && cp1251::SameText(text.substr(0, kWord.size()), kWord);
}

void TInterpreterProgram::Run() {
  auto scope = EnterRun();
  if (IsProgramText(Source())) {
    RunProgram();
    return;
  }
  TInterpreterUnit::Run();
}

void TInterpreterProgram::RunProgram() {
  Init();
  try {
    // The first read gives `program`, the second the name, which is taken without a kind check.
    NextToken();
    NextToken();
    currentUnit_ = TokenText();
    NextToken();
    if (Kind() != tkSemicolon) RaiseExpected("';'");
    std::string uses;
    for (;;) {
      NextToken();
      // Declaration parts are read until `begin` or `end`; any other token that opens no part
      // raises.
      if (Kind() == tkBegin || Kind() == tkEndKeyword) break;
      if (!ReadDeclarationPart(uses)) RaiseExpected("'end'");
    }
    // The unit is registered before its main block runs, so the program's own functions can be
    // found from it.
    Compiled = true;
    OwnAdapter().AddSrcUnit(currentUnit_, Source(), uses);
    Args().Clear();
    // Without a main block the declarations end with `end`.
    if (Kind() == tkBegin)
      RunMainBlock();
    else
      NextToken();
    // Both the main block and a bare `end` must be followed by the final '.'.
    if (Kind() != tkDot) RaiseExpected("'.'");
  } catch (std::exception& e) {
    ApplyErrorContext(e, currentUnit_);
    throw;
  }
}
