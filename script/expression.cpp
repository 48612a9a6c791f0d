// The expression evaluator: token reader, operator-priority parsing over the
// operand stack, designators with arguments, indexes and members, elements
// of strings and arrays, and error context.
#include "expression.h"

#include <algorithm>
#include <utility>

#include "adapter.h"
#include "arrays.h"
#include "census.h"
#include "cp1251.h"
#include "records.h"
#include "samename.h"
#include "tokenizer.h"
#include "tokenset.h"
#include "values.h"
#include "varops.h"

namespace {

// A placeholder with an empty spelling that stands as the current token before anything is read.
// Code tests for it by address (token_ != &kNoToken).
const TTokenSpelling kNoSpelling;
const TCachedToken kNoToken{.Spelling = &kNoSpelling};

// Tokens that start a value by themselves.
constexpr TTokenSet kOperandTokens{tkIdentifier, tkInteger, tkFloat, tkString, tkFalse, tkTrue};

bool IsOperandToken(int32_t kind) { return kOperandTokens.Has(kind); }

// Tokens after a name that mean the name's value is used.
constexpr TTokenSet kWantsResult{tkNot,   tkMul,   tkSlash,      tkDiv,          tkMod,       tkAnd,
                                 tkPlus,  tkMinus, tkOr,         tkEqual,        tkGreater,   tkLess,
                                 tkNotEqual, tkGreaterEqual, tkLessEqual, tkCloseParen, tkComma, tkDot};

// Decides HasResult for a name: the name's value is needed when it is followed by an operator, a
// closing parenthesis, a comma or a dot.
bool WantsResult(int32_t kind) { return kWantsResult.Has(kind); }

// After these a `+` or `-` is binary.
constexpr TTokenSet kEndsOperand{tkIdentifier, tkInteger, tkFloat,      tkString,
                                 tkFalse,      tkTrue,    tkCloseParen, tkCloseBracket};

// Applied to the previous token's kind. After `)` or a name, `-` subtracts; after `(` or an
// operator, it negates.
bool EndsOperand(int32_t kind) { return kEndsOperand.Has(kind); }

struct ArithmeticOp {
  int32_t token;
  VarOp op;
};
// Operate looks an operator up here before it tries the comparisons.
constexpr ArithmeticOp kArithmetic[] = {
    {tkPlus, VarOp::Add}, {tkMinus, VarOp::Sub}, {tkMul, VarOp::Mul},  {tkSlash, VarOp::Divide},
    {tkDiv, VarOp::IntDiv}, {tkMod, VarOp::Mod}, {tkShl, VarOp::Shl},  {tkShr, VarOp::Shr},
    {tkAnd, VarOp::And},  {tkOr, VarOp::Or},     {tkXor, VarOp::Xor},
};

struct CompareOp {
  int32_t token;
  VarCmp cmp;
};
constexpr CompareOp kCompare[] = {
    {tkEqual, VarCmp::Equal}, {tkNotEqual, VarCmp::NotEqual}, {tkLess, VarCmp::Less},
    {tkGreater, VarCmp::Greater}, {tkLessEqual, VarCmp::LessEqual}, {tkGreaterEqual, VarCmp::GreaterEqual},
};

// Operator priorities by token kind, for the operator an operand is read
// for (-1 at the top has none).
struct PriorityTable {
  // Filled once on the first call to PriorityOf. Kinds outside 0–127, including -1 for the top
  // level, get priority 0, so at the top any operator binds.
  int8_t p[128] = {};
  PriorityTable() {
    for (int32_t k = 0; k < 128; ++k) p[k] = static_cast<int8_t>(OperatorPriority(k));
  }
};

int32_t PriorityOf(int32_t kind) {
  static const PriorityTable table;
  return kind >= 0 && kind < 128 ? table.p[kind] : 0;
}

// Comparisons of two integers; false for any other operator.
bool IntegerComparison(int64_t a, int32_t op, int64_t b, Variant& out) {
  switch (op) {
    case tkEqual: out = Variant::Boolean(a == b); return true;
    case tkNotEqual: out = Variant::Boolean(a != b); return true;
    case tkLess: out = Variant::Boolean(a < b); return true;
    case tkGreater: out = Variant::Boolean(a > b); return true;
    case tkLessEqual: out = Variant::Boolean(a <= b); return true;
    case tkGreaterEqual: out = Variant::Boolean(a >= b); return true;
    default: return false;
  }
}

// Sum, difference or product of two 32-bit integers, exact in 64 bits;
// false for any other operator.
bool IntegerArithmetic(int64_t a, int32_t op, int64_t b, int64_t& v) {
  switch (op) {
    // The operands are 32-bit values widened to 64 bits, so even INT32_MAX × INT32_MAX fits
    // without overflow.
    case tkPlus: v = a + b; return true;
    case tkMinus: v = a - b; return true;
    case tkMul: v = a * b; return true;
    default: return false;
  }
}

// 32-bit integers meet often enough to skip the general rules; the result
// is the one those rules give.
bool FastIntegerOp(const Variant& l, int32_t op, const Variant& r, Variant& out) {
  if (l.VarType() != varInteger || r.VarType() != varInteger) return false;
  // An Integer keeps its value in the low 32 bits of Bits, and the cast to int32_t restores its
  // sign.
  int64_t a = static_cast<int32_t>(l.Bits()), b = static_cast<int32_t>(r.Bits()), v;
  if (!IntegerArithmetic(a, op, b, v)) return IntegerComparison(a, op, b, out);
  // A result outside the 32-bit range widens instead of wrapping: 2147483647 + 1 gives the Int64
  // 2147483648.
  out = v >= INT32_MIN && v <= INT32_MAX ? Variant::Integer(static_cast<int32_t>(v)) : Variant::Int64(v);
  return true;
}

// Values compared by identity (reference or mask), never converted.
bool ComparesByIdentity(const Variant& v) {
  TVarType t = v.VarType();
  return t == ObjectVarType() || t == ClassVarType() || t == SetVarType() || t == PointerVarType() ||
         t == varUnknown || t == varDispatch;
}

bool SameIdentity(const Variant& l, const Variant& r) {
  // Interfaces compare by payload pointer. Other identity values compare by bits and must share a
  // kind, unless the right side has no payload; for example, an object and a nil pointer, both
  // with bits 0, are equal.
  if (l.VarType() == varUnknown || l.VarType() == varDispatch) return l.PayloadPtr() == r.PayloadPtr();
  return l.Bits() == r.Bits() && (r.VarType() == l.VarType() || !r.PayloadPtr());
}

// Kinds a dot may follow. ReadMembers raises 109 for any other value.
bool HoldsMembers(const Variant& v) {
  TVarType t = v.VarType();
  return t == ObjectVarType() || t == ClassVarType() || t == RecordVarType() || t == varDispatch ||
         t == varUnknown;
}

std::vector<int32_t> IndexesOf(const TInterpreterArgs& args) {
  std::vector<int32_t> indexes;
  indexes.reserve(static_cast<size_t>(args.Count));
  // Each index is converted with AsInteger, in argument order.
  for (int32_t i = 0; i < args.Count; ++i) indexes.push_back(args.Values[static_cast<size_t>(i)].AsInteger());
  return indexes;
}

// The 0-based position of an element of a generic array.
size_t VariantArrayIndex(const VariantArray& array, const TInterpreterArgs& args) {
  return ElementPosition(IndexesOf(args), array.lows, array.highs);
}

// The 0-based position of a character; Range check error outside the text.
size_t StringIndex(const std::string& s, const TInterpreterArgs& args) {
  // A string takes exactly one 1-based index. In "abc", index 3 gives position 2, and index 0 or 4
  // raises ERangeError.
  if (args.Count > 1) RaiseError(172, -1);
  int64_t index = args.Values[0].AsInteger();
  if (s.empty() || index < 1 || index > static_cast<int64_t>(s.size())) throw ERangeError();
  return static_cast<size_t>(index - 1);
}

// Works out the plan of an expression by reading its tokens the way
// ParseOperand reads them, giving up on anything a plan does not cover:
// calls, members, elements, sets, unary operators and whatever would raise.
class TExprPlanner {
 public:
  using Step = TInterpreterExprStep;
  using Plan = TInterpreterExprPlan;

  // A plan is a postfix list of steps. Local and Literal each push a value, and Operator pops two
  // and pushes one. Held records the deepest stack the plan reaches, and Nesting the deepest
  // operand level. Both are checked by RunPlan against the limits ParseOperand would meet.
  TExprPlanner(TTokenCache& tokens, const TCachedToken& start, Plan& plan)
      : tokens_(tokens), plan_(plan), token_(&start) {}

  bool Operand(int32_t op, int32_t nesting) {
    // A plan nested this deep could never run: the long way raises error 8.
    if (nesting >= kOperandStackSize) return false;
    // Tracks the deepest level so RunPlan can compare it with exprDepth_.
    if (nesting > plan_.Nesting) plan_.Nesting = nesting;
    // As in ParseOperand, the top call starts on the current token, while a nested call first
    // steps past its operator or parenthesis.
    if (op != -1) Next();
    const int32_t opPriority = PriorityOf(op);
    bool held = false;  // this level has a value
    for (;;) {
      if (plan_.Steps.size() > kMaxPlanSteps) return false;
      const int32_t kind = token_->Kind;
      if (IsOperandToken(kind)) {
        // Two operands in a row, which the long way reports as error 110.
        if (held) return false;
        if (kind == tkIdentifier) {
          const int32_t after = tokens_.Follow(*token_).Kind;
          // A name followed by one of these is a call, element, member or assignment target, so it
          // is left to the full designator path.
          if (after == tkOpenParen || after == tkOpenBracket || after == tkDot || after == tkColon) return false;
          Emit({Step::Local, 0, token_});
          // Overwritten by each name, so only the last name's follower remains. RunPlan uses it to
          // set HasResult the way ReadLocal would.
          plan_.LastNameNext = after;
        } else {
          Emit({Step::Literal, 0, token_});
        }
        Next();
        if (IsOperandToken(token_->Kind)) return false;
        // An operator of lower priority ends this operand and belongs to an outer level, just as
        // in ParseOperand.
        if (token_->Priority < opPriority) return true;
        held = true;
        continue;
      }
      if (kind == tkNot || kind == tkOpenBracket) return false;
      // Unary signs are not planned.
      if ((kind == tkPlus || kind == tkMinus) && !EndsOperand(prev_)) return false;
      if (token_->Priority > 0) {
        if (!held) return false;
        // An operator of equal or lower priority closes this level, which makes chains
        // left-associative: a - b - c is planned as (a - b) - c.
        if (opPriority >= token_->Priority) return true;
        if (!Operand(kind, nesting + 1)) return false;
        // The operator step follows the steps of its right operand. Two held values become one, so
        // the depth drops by one.
        plan_.Steps.push_back({Step::Operator, kind, nullptr});
        --depth_;
        continue;
      }
      if (kind == tkOpenParen) {
        if (held) return false;
        // A parenthesized sub-plan must end at `)`; otherwise the long way is left to raise the
        // error.
        if (!Operand(tkOpenParen, nesting + 1) || token_->Kind != tkCloseParen) return false;
        Next();
        held = true;
        continue;
      }
      // Any other token ends the expression, which is only valid if this level holds a value.
      return held;
    }
  }

  // Records where the reader stands after the plan, so RunPlan can restore the same state that
  // reading the tokens one by one would leave.
  void Finish() {
    plan_.End = token_;
    plan_.PrevKind = prev_;
    plan_.Reads = reads_;
  }

 private:
  // Each step forward records the previous kind, which decides a unary sign, and counts one read.
  void Next() {
    prev_ = token_->Kind;
    token_ = &tokens_.Follow(*token_);
    ++reads_;
  }
  void Emit(const Step& step) {
    plan_.Steps.push_back(step);
    // Held keeps the peak depth, which sizes the fixed arrays in RunIntegerPlan and
    // RunVariantPlan.
    if (++depth_ > plan_.Held) plan_.Held = depth_;
  }

  TTokenCache& tokens_;
  Plan& plan_;
  const TCachedToken* token_;
  int32_t prev_ = -1;
  uint32_t reads_ = 0;
  int32_t depth_ = 0;
};

// One call-arguments object of the pool, which grows with the depth of calls
// and assignments running inside one another.
constexpr int64_t kArgsBytes = sizeof(TInterpreterArgs);

}  // namespace

// Takes the next object of the pool, reusing one allocated earlier when possible, so only a new
// object is charged to the budget. The fresh object is cleared and made current. Scopes must end
// in reverse order of creation, since the destructor only pops the top.
TInterpreterExpression::ArgsScope::ArgsScope(TInterpreterExpression& e) : e_(e), saved_(e.args_) {
  if (e.argsTop_ == e.argsPool_.size()) {
    e.run_.Charge(kArgsBytes);
    e.argsPool_.push_back(std::make_unique<TInterpreterArgs>());
  }
  // The pool holds unique_ptrs, so this pointer stays valid while the vector grows.
  fresh_ = e.argsPool_[e.argsTop_++].get();
  fresh_->Clear();
  fresh_->HasResult = false;
  fresh_->Assignment = false;
  e.args_ = fresh_;
}

TInterpreterExpression::ArgsScope::~ArgsScope() {
  e_.args_ = saved_;
  --e_.argsTop_;
}

TInterpreterExpression::TInterpreterExpression()
    : token_(&kNoToken), args_(&ownArgs_), adapter_(std::make_unique<TInterpreterAdapter>(this)),
      shared_(&GetGlobalAdapter()) {
  // The budget asks this callback for the bytes held right now. It counts the expression's own
  // values and then whatever the host's OnCountHeld adds.
  run_.Census = [this] {
    TValueCensus census;
    CountHeld(census);
    if (OnCountHeld) OnCountHeld(census);
    return census.Bytes();
  };
  SetSource({});
}

void TInterpreterExpression::CountHeld(TValueCensus& census) const {
  census.Add(ResultValue);
  // The stack is counted from 0 up to sp_ inclusive; when sp_ is -1, nothing is counted.
  for (int32_t i = 0; i <= sp_; ++i) census.Add(stack_[static_cast<size_t>(i)]);
  auto args = [&census](const TInterpreterArgs& a) {
    for (const Variant& v : a.Values) census.Add(v);
    for (const Variant& v : a.OpenArrayBuffer) census.Add(v);
    census.Add(a.Obj);
    for (const auto& t : a.Targets) {
      census.Add(t.Obj);
      for (const Variant& v : t.Indexes) census.Add(v);
    }
  };
  args(ownArgs_);
  for (const auto& a : argsPool_) args(*a);
  // Every pool object counts by its size, including idle ones, because each remains allocated.
  census.AddBytes(kArgsBytes * static_cast<int64_t>(argsPool_.size()));
  const TInterpreterAdapter& own = *adapter_;
  for (size_t i = 0; i < own.SrcVars().Count(); ++i) census.Add(own.SrcVars().Item(i).Value);
  for (size_t i = 0; i < own.SrcClasses().Count(); ++i) {
    const auto& vars = static_cast<const TInterpreterClass&>(*own.SrcClasses().Item(i)).Vars;
    for (size_t k = 0; k < vars.Count(); ++k) census.Add(vars.Item(k).Value);
  }
}

TInterpreterExpression::~TInterpreterExpression() = default;

// Drops every source, so tokens and plans of earlier texts become invalid. The new text becomes
// the only source.
void TInterpreterExpression::SetSource(std::string source) {
  sources_.clear();
  sources_.push_back(std::make_unique<TSourceText>());
  src_ = sources_.back().get();
  src_->Text = std::move(source);
  src_->Tokens.Reset(src_->Text);
  position_ = 0;
  token_ = &kNoToken;
  follow_ = nullptr;
  kind_ = prevKind_ = tkEnd;
  pushedBack_ = false;
}

// A source with equal text is reused along with its token cache and plans. Otherwise a new source
// is added. The previous source is returned so the caller can switch back. follow_ pointed into
// the old cache, so it is cleared.
TInterpreterExpression::TSourceText* TInterpreterExpression::SwitchSource(const std::string& text) {
  TSourceText* previous = src_;
  follow_ = nullptr;
  for (const auto& s : sources_) {
    if (s->Text == text) {
      src_ = s.get();
      return previous;
    }
  }
  sources_.push_back(std::make_unique<TSourceText>());
  src_ = sources_.back().get();
  src_->Text = text;
  src_->Tokens.Reset(src_->Text);
  return previous;
}

void TInterpreterExpression::Init() {
  ResultValue.Clear();
  // Only the first source survives, so tokens of the other sources become invalid.
  sources_.resize(1);
  src_ = sources_.front().get();
  // Values still on the stack are released before the stack is emptied.
  for (int32_t i = 0; i <= sp_; ++i) stack_[static_cast<size_t>(i)].Clear();
  sp_ = -1;
  position_ = 0;
  token_ = &kNoToken;
  follow_ = nullptr;
  kind_ = prevKind_ = tkEnd;
  pushedBack_ = false;
  assignAllowed_ = true;
  args_ = &ownArgs_;
  ownArgs_.Clear();
  argsTop_ = 0;
  exprDepth_ = 0;
  adapter_->Clear();
  lastError_.Clear();
}

void TInterpreterExpression::Run() {
  auto scope = EnterRun();
  Init();
  NextToken();
  EvaluateExpression(ResultValue);
}

void TInterpreterExpression::SetPosition(size_t offset) {
  // An offset past the end is clamped to the text length. follow_ is cleared so the next read goes
  // by position.
  position_ = offset > src_->Tokens.Text().size() ? src_->Tokens.Text().size() : offset;
  follow_ = nullptr;
  pushedBack_ = false;
}

const TCachedToken& TInterpreterExpression::PeekToken() {
  // follow_, when set, is the current token, and the next token follows it in the cache; otherwise
  // the token is read at position_.
  return follow_ ? src_->Tokens.Follow(*follow_) : src_->Tokens.Read(position_);
}

bool TInterpreterExpression::AtReadToken() const {
  // True only when the current token is a real one that was just read and has not been pushed
  // back.
  return !pushedBack_ && token_ != &kNoToken && position_ == token_->End;
}

int32_t TInterpreterExpression::TokenStartPos() const {
  size_t length = token_->Text().size();
  // position_ stands at the end of the current token, so "abc" ending at 10 starts at 7. The
  // result is clamped at 0.
  return static_cast<int32_t>(position_ >= length ? position_ - length : 0);
}

void TInterpreterExpression::RaiseExpected(const std::string& what) const {
  // An empty spelling means end of input, and it is reported with the text of code 304.
  std::string found = token_->Text().empty() ? ErrorCodeText(304) : "'" + token_->Text() + "'";
  RaiseError(103, TokenStartPos(), what, found);
}

void TInterpreterExpression::Push(const Variant& v) {
  // The top usable index is kOperandStackSize - 1; pushing past it raises error 8.
  if (sp_ + 1 >= kOperandStackSize) RaiseError(8, -1);
  stack_[static_cast<size_t>(++sp_)] = v;
}

void TInterpreterExpression::EvaluateExpression(Variant& result) {
  // Plan holds 0 when no plan has been made yet, -1 when planning failed, and the plan's index + 1
  // otherwise. A plan is tried only with the speed layer on and a current token that is real and
  // not pushed back.
  if (speedLayer_ && !pushedBack_ && token_->Plan >= 0 && token_ != &kNoToken && RunPlan(result)) return;
  result = Variant::Null();
  // The stack pointer is restored on every exit. A Variant conversion failure becomes error 53 at
  // the end of the current token.
  int32_t sp = sp_;
  try {
    ParseOperand(-1, result);
  } catch (const EVariantError&) {
    sp_ = sp;
    RaiseError(53, TokenEndPos());
  } catch (...) {
    sp_ = sp;
    throw;
  }
  sp_ = sp;
}

int32_t TInterpreterExpression::MakePlan(const TCachedToken& start) {
  const int32_t kind = start.Kind;
  // A leading sign is unary or binary depending on the token before it, which a plan does not
  // track.
  if (kind == tkPlus || kind == tkMinus) return -1;  // unary by the token before
  TInterpreterExprPlan plan;
  TExprPlanner planner(src_->Tokens, start, plan);
  try {
    // Starts at nesting 1, the level ParseOperand's depth counter reaches on its first call.
    if (!planner.Operand(-1, 1)) return -1;
  } catch (...) {
    return -1;  // a token that fails to read fails again when read for real
  }
  planner.Finish();
  // The held arrays have a fixed size of kMaxPlanHeld.
  if (plan.Held > kMaxPlanHeld) return -1;
  src_->Plans.push_back(std::move(plan));
  // Stored as the index + 1, so 0 keeps meaning "not yet planned".
  return static_cast<int32_t>(src_->Plans.size());
}

bool TInterpreterExpression::RunPlan(Variant& result) {
  const TCachedToken& start = *token_;
  // A plan applies only while the reader stands just past its start token.
  if (position_ != start.End) return false;
  // Made on the first run and cached on the token. A failure is cached too, as -1.
  if (start.Plan == 0) start.Plan = MakePlan(start);
  if (start.Plan < 0) return false;
  const TInterpreterExprPlan& plan = src_->Plans[static_cast<size_t>(start.Plan - 1)];
  // Where the long way would meet a bound, it goes the long way and raises.
  if (exprDepth_ + plan.Nesting >= kOperandStackSize || sp_ + plan.Held + 1 >= kOperandStackSize) return false;

  // The integer path is tried first; if both paths refuse, ParseOperand takes the long way.
  if (!RunIntegerPlan(plan, result) && !RunVariantPlan(plan, result)) return false;
  // Leaves the reader as token-by-token reading would: the current token is End, and with follow_
  // set to End, PeekToken gives the token after it.
  prevKind_ = plan.PrevKind;
  token_ = plan.End;
  kind_ = plan.End->Kind;
  position_ = plan.End->End;
  follow_ = plan.End;
  reads_ += plan.Reads;
  // Sets HasResult for the last name, as ReadLocal would have done when reading it.
  if (plan.LastNameNext >= 0) {
    TInterpreterArgs& args = Args();
    args.Clear();
    args.HasResult = WantsResult(plan.LastNameNext) || args.Assignment;
  }
  return true;
}

bool TInterpreterExpression::RunIntegerPlan(const TInterpreterExprPlan& plan, Variant& result) {
  // Integers are what most expressions hold: worked here without a Variant
  // while every value stays an Integer, which the general rules would give.
  std::array<int32_t, kMaxPlanHeld> held;
  size_t n = 0;
  const size_t last = plan.Steps.size() - 1;
  for (size_t i = 0; i <= last; ++i) {
    const TInterpreterExprStep& step = plan.Steps[i];
    switch (step.What) {
      case TInterpreterExprStep::Local: {
        const Variant* local = LocalValue(step.Token->Text());
        // A missing local or one that is not an Integer hands the plan to the variant path.
        if (!local || local->VarType() != varInteger) return false;
        held[n++] = static_cast<int32_t>(local->Bits());
        break;
      }
      case TInterpreterExprStep::Literal:
        if (step.Token->Value().VarType() != varInteger) return false;
        held[n++] = static_cast<int32_t>(step.Token->Value().Bits());
        break;
      case TInterpreterExprStep::Operator: {
        // In postfix order, the two top entries are the operator's operands, a below b.
        const int64_t a = held[n - 2], b = held[n - 1];
        int64_t v;
        // A comparison gives a Boolean, which only the last step may.
        if (!IntegerArithmetic(a, step.Op, b, v)) return i == last && IntegerComparison(a, step.Op, b, result);
        // A result outside 32 bits is refused here, so the variant path can widen it to Int64 as
        // FastIntegerOp does.
        if (v < INT32_MIN || v > INT32_MAX) return false;
        // Pops b and overwrites a with the result.
        held[--n - 1] = static_cast<int32_t>(v);
        break;
      }
    }
  }
  // A finished plan leaves exactly one value.
  result = Variant::Integer(held[0]);
  return true;
}

bool TInterpreterExpression::RunVariantPlan(const TInterpreterExprPlan& plan, Variant& result) {
  std::array<Variant, kMaxPlanHeld> held;
  size_t n = 0;
  try {
    for (const TInterpreterExprStep& step : plan.Steps) {
      switch (step.What) {
        case TInterpreterExprStep::Local: {
          const Variant* local = LocalValue(step.Token->Text());
          // Custom values such as objects, arrays and records take the long way.
          if (!local || local->IsCustom()) return false;
          CopyValue(held[n++], *local);
          break;
        }
        case TInterpreterExprStep::Literal:
          held[n++] = step.Token->Value();
          break;
        case TInterpreterExprStep::Operator:
          // Goes through Operate, so budget charges and identity comparisons match the long way.
          held[n - 2] = Operate(held[n - 2], step.Op, held[n - 1]);
          --n;
          break;
      }
    }
  } catch (...) {
    return false;  // the long way raises it where it belongs
  }
  result = std::move(held[0]);
  return true;
}

void TInterpreterExpression::EvaluateTyped(TVarType kind, Variant& result) {
  // The start is captured first, so a wrong result kind is reported at the start of the
  // expression.
  int32_t start = TokenStartPos();
  bool saved = assignAllowed_;
  // An assignment inside a typed expression is not allowed. The flag is restored whether
  // evaluation returns or throws.
  assignAllowed_ = false;
  try {
    EvaluateExpression(result);
  } catch (...) {
    assignAllowed_ = saved;
    throw;
  }
  assignAllowed_ = saved;
  // A wrong result kind raises 108 when Integer was wanted, 105 when Boolean was wanted, and 1
  // otherwise.
  if (result.VarType() != kind) RaiseError(kind == varInteger ? 108 : kind == varBoolean ? 105 : 1, start);
}

void TInterpreterExpression::ParseOperand(int32_t op, Variant& result) {
  // Nesting counts, not length: a flat chain stays at one level.
  struct Depth {
    int32_t& d;
    // The counter is undone by hand before raising, because the destructor does not run when the
    // constructor throws.
    explicit Depth(int32_t& depth) : d(depth) {
      if (++d >= kOperandStackSize) {
        --d;
        RaiseError(8, -1);
      }
    }
    ~Depth() { --d; }
  } depth(exprDepth_);
  CheckStack();
  // On return or throw, pops whatever this level pushed.
  struct StackMark {
    int32_t& sp;
    int32_t mark;
    ~StackMark() { sp = mark; }
  } mark{sp_, sp_};

  result.Clear();
  bool assigned = false;
  // As in the planner, a nested call steps past the operator that asked for it.
  if (op != -1) NextToken();
  int32_t firstKind = kind_;
  int32_t opPriority = PriorityOf(op);
  for (;;) {
    int32_t kind = kind_;
    if (IsOperandToken(kind)) {
      if (kind == tkIdentifier) {
        // Cached tokens live as long as their text: the name needs no copy.
        const std::string& name = token_->Text();
        Args().Clear();
        // A plain local is read by ReadLocal; anything else goes through the full designator path.
        if (!speedLayer_ || !ReadLocal(name, result)) ReadDesignator(name, nullptr, result);
      } else {
        result = token_->Value();
      }
      assigned = true;
      NextToken();
      // Two operands with no operator between them.
      if (IsOperandToken(kind_)) RaiseError(110, TokenEndPos());
      // In a * b + c, the operand b read for `*` returns here when `+` is seen, leaving `+` to the
      // outer level.
      if (token_->Priority < opPriority) return;
      // Pushed as the left operand for whatever operator follows.
      Push(result);
      continue;
    }
    if (kind == tkNot) {
      Variant operand;
      // The operand is read for tkNot, so it ends where an operator of no higher priority than
      // tkNot begins.
      ParseOperand(tkNot, operand);
      result = VarNot(operand);
      assigned = true;
      Push(result);
      continue;
    }
    if ((kind == tkPlus || kind == tkMinus) && !EndsOperand(prevKind_)) {
      Variant operand;
      // A unary sign reads its operand with tkNot's priority, just like `not`.
      ParseOperand(tkNot, operand);
      result = kind == tkMinus ? VarNegate(operand) : operand;
      assigned = true;
      Push(result);
      continue;
    }
    int32_t priority = token_->Priority;
    if (priority > 0) {
      // An operator of equal or lower priority returns to the caller, which gives left
      // associativity.
      if (opPriority >= priority) return;
      // An operator with no left operand pushed at this level raises error 2.
      if (sp_ <= mark.mark) RaiseError(2, -1);
      // The left operand is popped, and the combined result is pushed back in its place.
      Variant left = std::move(stack_[static_cast<size_t>(sp_--)]);
      Variant right;
      ParseOperand(kind, right);
      result = Operate(left, kind, right);
      assigned = true;
      Push(result);
      continue;
    }
    if (kind == tkOpenParen) {
      ParseOperand(tkOpenParen, result);
      if (kind_ != tkCloseParen) RaiseExpected("')'");
      NextToken();
      assigned = true;
      Push(result);
      continue;
    }
    if (kind == tkOpenBracket) {
      NextToken();
      ReadSetConstructor(result);
      if (kind_ != tkCloseBracket) RaiseExpected("']'");
      NextToken();
      assigned = true;
      Push(result);
      continue;
    }
    // A level that read no value raises 301, unless it began at an identifier.
    if (!assigned && firstKind != tkIdentifier) RaiseExpectedCode(301);
    return;
  }
}

Variant TInterpreterExpression::Operate(const Variant& left, int32_t op, const Variant& right) {
  Variant fast;
  // The 32-bit integer fast path is tried first.
  if (FastIntegerOp(left, op, right, fast)) return fast;
  if (left.VarType() == SetVarType() && (op == tkPlus || op == tkMinus)) {
    // For sets, + is union and - is difference: with l = 0b0110 and r = 0b0011, + gives 0b0111 and
    // - gives 0b0100.
    uint32_t l = static_cast<uint32_t>(left.Bits()), r = ValueToSet(right);
    return SetToValue(op == tkPlus ? (l | r) : (l & ~r));
  }
  // Joining strings is how a script grows memory fastest: the budget is
  // asked before the joined string is made.
  const bool joins = op == tkPlus && left.IsString() && right.IsString();
  if (joins) run_.Charge(kStringBytes + static_cast<int64_t>(left.StringRef().size() + right.StringRef().size()));
  for (const ArithmeticOp& a : kArithmetic) {
    if (a.token != op) continue;
    Variant v = VarBinaryOp(left, a.op, right);
    // Any other operation producing a string is charged after the result exists. A join has
    // already been charged above, so it is not charged twice.
    if (!joins && v.IsString()) run_.Charge(kStringBytes + static_cast<int64_t>(v.StringRef().size()));
    return v;
  }
  // Values compared by identity only get = and <> by identity; their other comparisons fall to
  // VarCompareOp.
  if ((op == tkEqual || op == tkNotEqual) && ComparesByIdentity(left))
    return Variant::Boolean(SameIdentity(left, right) == (op == tkEqual));
  for (const CompareOp& c : kCompare)
    if (c.token == op) return VarCompareOp(left, c.cmp, right);
  RaiseError(2, -1);
}

void TInterpreterExpression::ReadSetConstructor(Variant& result) {
  uint32_t mask = 0;
  // A name's ordinal sets the bit of its value modulo 32, so an element of 35 sets bit 3. An empty
  // [] gives mask 0.
  while (kind_ == tkInteger || kind_ == tkIdentifier) {
    if (kind_ == tkInteger) {
      mask |= static_cast<uint32_t>(token_->Value().AsInteger());
    } else {
      std::string name = token_->Text();
      Variant element;
      Args().Clear();
      ReadDesignator(name, nullptr, element);
      if (!element.IsOrdinal()) RaiseError(108, TokenStartPos());
      mask |= 1u << (element.AsInt64() & 31);
    }
    NextToken();
    if (kind_ == tkComma) {
      NextToken();
      continue;
    }
    // After each element, only `,` or `]` may follow.
    if (kind_ != tkCloseBracket) RaiseExpected("']'");
  }
  result = SetToValue(mask);
}

bool TInterpreterExpression::ReadLocal(const std::string& name, Variant& result) {
  // A plain name of a local variable, followed by nothing that makes it a
  // call, an element, a member or an assignment target, reads as the full
  // designator would read it.
  const TCachedToken& next = PeekToken();
  if (next.Kind == tkOpenParen || next.Kind == tkOpenBracket || next.Kind == tkDot || next.Kind == tkColon)
    return false;
  const Variant* local = LocalValue(name);
  // A record goes through the full designator path, which binds its record type.
  if (!local || (local->IsCustom() && local->VarType() == RecordVarType())) return false;
  // The next token is read only to decide HasResult. It is then pushed back, so that
  // ParseOperand's NextToken returns it again.
  NextToken();
  Args().HasResult = WantsResult(kind_) || Args().Assignment;
  CopyValue(result, *local);
  PushBackToken();
  return true;
}

void TInterpreterExpression::ReadMembers(Variant& result) {
  // A chain a.b.c is read member by member in this one frame, however long
  // it is.
  std::string member;
  Variant holder;
  do {
    NextToken();
    if (kind_ != tkIdentifier) RaiseExpectedCode(302);
    if (!HoldsMembers(result)) RaiseError(109, TokenStartPos());
    member = token_->Text();
    // The value read so far becomes the holder of the next member. The loop goes on while ReadName
    // stops at a dot.
    holder = std::move(result);
    result = Variant::Null();
  } while (ReadName(member, &holder, result));
}

bool TInterpreterExpression::ReadName(const std::string& name, const Variant* object, Variant& result) {
  NextToken();
  TInterpreterArgs& args = Args();
  // A `[` marks an indexed access, and either bracket is followed by arguments up to its matching
  // closer.
  args.Indexed = kind_ == tkOpenBracket;
  if (kind_ == tkOpenParen || kind_ == tkOpenBracket)
    ReadCallArguments(kind_ == tkOpenParen ? tkCloseParen : tkCloseBracket);
  else
    args.Count = 0;
  if (object)
    args.SetObj(*object);
  else
    args.ClearObj();

  // A name followed by `:`, where assignment is allowed, is an assignment target. The token is
  // pushed back, the name is kept, and no value is read.
  if (kind_ == tkColon && assignAllowed_) {
    PushBackToken();
    targetName_ = name;
    return false;
  }

  // While ReadTargetArgument watches these arguments, each designator read with them is recorded
  // as the candidate target.
  if (&args == watch_.Args) NoteTarget(name, object, args);
  args.HasResult = WantsResult(kind_) || args.Assignment;
  args.IndexesUsed = false;
  result.Clear();
  // A name that no adapter or handler knows raises error 104.
  if (!GetValue(name, result, args)) RaiseError(104, TokenStartPos(), name);

  // A record with no type is bound through the own adapter first and the shared one second. If
  // neither binds it, the error names the unknown RecordType.
  if (result.IsCustom() && result.VarType() == RecordVarType() && !ValueToRecord(result).RecordType()) {
    bool bound = adapter_->BindRecordType(result) || (shared_ != adapter_.get() && shared_->BindRecordType(result));
    if (!bound) RaiseError(31, -1, "Unknown RecordType");
  }
  if (args.WriteBack) WriteBackArguments();
  // When the getter did not consume the indexes itself, the value it returned is indexed instead;
  // for a string s, s[2] reads its second character.
  if (args.Indexed && !args.IndexesUsed) {
    Variant container = result;
    if (!GetElement(container, result, args)) RaiseError(176, TokenStartPos());
  }
  args.ClearObj();
  args.ObjKeeper.Clear();
  args.Count = 0;

  // Returning true keeps ReadMembers going after the dot.
  if (kind_ == tkDot) return true;
  PushBackToken();
  return false;
}

// The arguments are evaluated with a fresh args object, so a call inside an argument cannot
// overwrite the outer call's values. Only the results are stored into outer.
void TInterpreterExpression::ReadCallArguments(int32_t closing) {
  TInterpreterArgs& outer = Args();
  ArgsScope scope(*this);
  scope.Fresh().Indexed = outer.Indexed;
  outer.Targets.clear();
  int32_t count = 0;
  for (;;) {
    NextToken();
    // An empty list such as `()` gives zero arguments.
    if (count == 0 && kind_ == closing) break;
    if (count >= kMaxCallArgs) RaiseError(181, -1);
    size_t i = static_cast<size_t>(count);
    // Only a name that is the whole argument is a variable to write back.
    const int32_t next = kind_ == tkIdentifier ? int32_t{PeekToken().Kind} : int32_t{tkEnd};
    // A name is kept for write-back only when it is the whole argument: f(x) keeps x, while f(x +
    // 1) keeps nothing.
    if (next == tkComma || next == closing)
      KeepOrAssign(outer.VarNames[i], token_->Text());
    else
      outer.VarNames[i].clear();
    Variant value;
    // `[` starts an open array. A name followed by `.` or `[` may be a writable target.
    if (kind_ == tkOpenBracket)
      ReadOpenArray(value);
    else if (next == tkDot || next == tkOpenBracket)
      ReadTargetArgument(outer, count, value);
    else
      EvaluateExpression(value);
    outer.Values[i] = std::move(value);
    ++count;
    if (kind_ == tkComma) continue;
    if (kind_ != closing) RaiseExpected(closing == tkCloseParen ? "')'" : "']'");
    break;
  }
  // Steps past the closing token.
  NextToken();
  outer.Count = count;
}

void TInterpreterExpression::ReadTargetArgument(TInterpreterArgs& outer, int32_t index, Variant& value) {
  TInterpreterArgs::TTarget target;
  // The outer watch is saved, so a target argument nested in this one can be watched too. It is
  // restored on throw as well.
  const TArgumentWatch outerWatch = std::move(watch_);
  watch_ = {&Args(), &target, {}, 0, 0};
  try {
    EvaluateExpression(value);
  } catch (...) {
    watch_ = outerWatch;
    throw;
  }
  const TArgumentWatch seen = std::exchange(watch_, outerWatch);
  // One designator that the argument ends with, naming an element of a
  // variable or a field of a record.
  if (seen.Designators != 1 || seen.End != position_) return;
  // Only a record field or an indexed element of a plain variable is kept.
  if (target.ObjKind != RecordVarType() && !(target.ObjKind == varEmpty && target.Indexed)) return;
  target.Arg = index;
  KeepOrAssign(outer.VarNames[static_cast<size_t>(index)], seen.Name);
  outer.Targets.push_back(std::move(target));
}

void TInterpreterExpression::NoteTarget(const std::string& name, const Variant* object, const TInterpreterArgs& args) {
  // A member read through an object does not count as a separate designator.
  if (!object) ++watch_.Designators;
  TInterpreterArgs::TTarget& target = *watch_.Target;
  KeepOrAssign(watch_.Name, name);
  target.Obj = args.Obj;
  target.ObjKind = args.ObjKind;
  target.Indexed = args.Indexed;
  // Index values are kept only for an indexed access.
  target.Indexes.assign(args.Values.begin(), args.Values.begin() + (args.Indexed ? args.Count : 0));
  watch_.End = position_;
}

// [a, b] becomes a generic Variant array of the evaluated items, and [] becomes an empty one.
void TInterpreterExpression::ReadOpenArray(Variant& result) {
  std::vector<Variant> items;
  NextToken();
  if (kind_ != tkCloseBracket) {
    for (;;) {
      if (items.size() >= kMaxCallArgs) RaiseError(181, -1);
      Variant item;
      EvaluateExpression(item);
      items.push_back(std::move(item));
      if (kind_ == tkComma) {
        NextToken();
        continue;
      }
      if (kind_ != tkCloseBracket) RaiseExpected("']'");
      break;
    }
  }
  NextToken();
  result = Variant::Array(std::move(items));
}

// After a call that set WriteBack, each argument that is both named and passed by reference
// (varByRef) gets its value back. A plain name is written through SetValue; a recorded target goes
// through WriteBackTarget. Obj, Count and Indexed are cleared while writing, so names resolve as
// plain variables, and Indexed is restored afterwards.
void TInterpreterExpression::WriteBackArguments() {
  TInterpreterArgs& args = Args();
  args.ClearObj();
  args.ObjKeeper.Clear();
  int32_t count = args.Count;
  args.Count = 0;
  bool indexed = args.Indexed;
  args.Indexed = false;
  for (int32_t i = 0; i < count; ++i) {
    size_t k = static_cast<size_t>(i);
    if (args.VarNames[k].empty() || !(args.Types[k] & varByRef)) continue;
    Variant value = args.Values[k];
    auto target = std::find_if(args.Targets.begin(), args.Targets.end(), [i](const auto& t) { return t.Arg == i; });
    if (target == args.Targets.end())
      SetValue(args.VarNames[k], value, args);
    else
      WriteBackTarget(TInterpreterArgs::TTarget(*target), args.VarNames[k], value);
  }
  args.Indexed = indexed;
  args.WriteBack = false;
}

void TInterpreterExpression::WriteBackTarget(const TInterpreterArgs::TTarget& target, const std::string& name,
                                             const Variant& value) {
  // A fresh args object carries the target's holder and indexes, so the outer arguments stay
  // untouched.
  ArgsScope scope(*this);
  TInterpreterArgs& args = scope.Fresh();
  args.Obj = target.Obj;
  args.ObjKind = target.ObjKind;
  if (!target.Indexed) {
    SetValue(name, value, args);
    return;
  }
  args.Indexed = true;
  args.Count = static_cast<int32_t>(target.Indexes.size());
  std::copy(target.Indexes.begin(), target.Indexes.end(), args.Values.begin());
  // dataOnly is set, so an element of an object or class is not written back.
  StoreElement(name, value, args, TokenStartPos(), true);
}

bool TInterpreterExpression::StoreElement(const std::string& name, const Variant& value, TInterpreterArgs& args,
                                          int32_t at, bool dataOnly) {
  // The container is read without indexes through its own args, so the whole variable is obtained
  // rather than one element.
  ArgsScope lookup(*this);
  TInterpreterArgs& plain = lookup.Fresh();
  plain.Obj = args.Obj;
  plain.ObjKind = args.ObjKind;
  Variant current;
  if (!GetValue(name, current, plain)) return false;
  // Texts and generic arrays are copies; arrays of the interpreter are
  // shared and change where they are.
  const bool copy = current.IsString() || current.IsArray();
  // In data-only mode, only strings, generic arrays and interpreter arrays are written; anything
  // else is left alone but still reported as handled.
  if (dataOnly && !copy && current.VarType() != ArrayVarType()) return true;
  if (!SetElement(current, value, args)) RaiseError(176, at);
  // A string or generic array was changed on a copy, so the whole value is stored back under its
  // name.
  if (copy) {
    plain.Count = 0;
    plain.Obj = args.Obj;
    plain.ObjKind = args.ObjKind;
    plain.Indexed = false;
    if (!SetValue(name, current, plain)) RaiseError(104, at, name);
  }
  return true;
}

bool TInterpreterExpression::GetValue(const std::string& identifier, Variant& value, TInterpreterArgs& args) {
  try {
    // The own adapter is asked first, then the shared one when it is a different adapter, and
    // OnGetValue last.
    if (adapter_->GetValue(this, identifier, value, args)) return true;
    if (shared_ != adapter_.get() && shared_->GetValue(this, identifier, value, args)) return true;
  } catch (std::exception& e) {
    // The error context is recorded before the exception propagates.
    ApplyErrorContext(e, {});
    throw;
  }
  if (!OnGetValue) return false;
  bool done = false;
  OnGetValue(this, identifier, value, args, done);
  return done;
}

bool TInterpreterExpression::SetValue(const std::string& identifier, const Variant& value, TInterpreterArgs& args) {
  try {
    if (adapter_->SetValue(this, identifier, value, args)) return true;
    if (shared_ != adapter_.get() && shared_->SetValue(this, identifier, value, args)) return true;
  } catch (EInterpreterError& e) {
    // An interpreter error raised by a setter takes the start of the current token as its
    // position.
    e.ErrPos = TokenStartPos();
    throw;
  }
  if (!OnSetValue) return false;
  bool done = false;
  OnSetValue(this, identifier, value, args, done);
  return done;
}

bool TInterpreterExpression::AdapterElement(const Variant& variable, Variant& value, TInterpreterArgs& args,
                                            bool write, const Variant* newValue) {
  auto ask = [&](TInterpreterAdapter& a) {
    return write ? a.SetElement(this, variable, *newValue, args) : a.GetElement(this, variable, value, args);
  };
  // The own adapter is asked first, and the shared one only when it is a different adapter.
  return ask(*adapter_) || (shared_ != adapter_.get() && ask(*shared_));
}

bool TInterpreterExpression::GetElement(const Variant& variable, Variant& value, TInterpreterArgs& args) {
  // Without indexes, there is no element to read.
  if (args.Count == 0) return false;
  TVarType t = variable.VarType();
  if (variable.IsString()) {
    const std::string& s = variable.StringRef();
    // A character is returned as a one-character string.
    value = Variant::String(std::string(1, s[StringIndex(s, args)]));
    return true;
  }
  if (t == ArrayVarType()) {
    value = GetArrayElement(IndexesOf(args), ValueToArray(variable));
    return true;
  }
  // Elements of objects and classes come from the adapters.
  if (t == ObjectVarType() || t == ClassVarType()) return AdapterElement(variable, value, args, false, nullptr);
  // Any other kind of value cannot be indexed, and raises 176 at the end of the current token.
  if (!variable.IsArray()) RaiseError(176, TokenEndPos());
  const VariantArray& array = variable.ArrayRef();
  value = array.items[VariantArrayIndex(array, args)];
  return true;
}

bool TInterpreterExpression::SetElement(Variant& variable, const Variant& value, TInterpreterArgs& args) {
  if (args.Count == 0) return false;
  TVarType t = variable.VarType();
  if (variable.IsString()) {
    // The change is made on a copy of the string, which is then stored back with its kind kept as
    // OleStr or String.
    std::string s = variable.StringRef();
    size_t index = StringIndex(s, args);
    std::string text = value.AsString();
    // An empty value stores the character '\0'.
    s[index] = text.empty() ? '\0' : text[0];
    variable = variable.VarType() == varOleStr ? Variant::OleStr(std::move(s)) : Variant::String(std::move(s));
    return true;
  }
  if (t == ArrayVarType()) {
    SetArrayElement(IndexesOf(args), ValueToArray(variable), value);
    return true;
  }
  if (t == ObjectVarType() || t == ClassVarType()) {
    Variant unused;
    return AdapterElement(variable, unused, args, true, &value);
  }
  if (!variable.IsArray()) RaiseError(176, TokenEndPos());
  // Converted as a variable of the element kind takes it, before the array
  // is touched.
  const TVarType kind = variable.ElementKind();
  Variant stored = kind == varVariant ? value : CastValue(value, kind);
  VariantArray& array = variable.MutableArray();
  array.items[VariantArrayIndex(array, args)] = std::move(stored);
  return true;
}

void TInterpreterExpression::ApplyErrorContext(std::exception& e, std::string_view unitName) {
  // The current reading position is recorded as the error's position.
  CompleteError(lastError_, e, unitName, src_->Tokens.Text(), static_cast<int32_t>(position_));
}
