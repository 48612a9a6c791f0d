// Counting the memory held by script values.
#include "census.h"

#include "arrays.h"
#include "records.h"
#include "scriptrun.h"
#include "values.h"

// Uses the explicit pending_ stack instead of recursion, so deeply nested arrays and records do
// not deepen the C++ call stack. Every child pushed by Visit is drained before Add returns.
void TValueCensus::Add(const Variant& value) {
  pending_.push_back(&value);
  while (!pending_.empty()) {
    const Variant* v = pending_.back();
    pending_.pop_back();
    Visit(*v);
  }
}

void TValueCensus::Visit(const Variant& value) {
  const TVarType type = value.VarType();
  if (value.IsString()) {
    const std::string& s = value.StringRef();
    // The bytes of a string are added only when First accepts its character buffer.
    if (First(s.data())) bytes_ += kStringBytes + static_cast<int64_t>(s.size());
    return;
  }
  if (value.IsArray()) {
    const VariantArray& a = value.ArrayRef();
    if (!First(&a)) return;
    bytes_ += kPayloadBytes + kValueBytes * static_cast<int64_t>(a.items.size());
    for (const Variant& item : a.items) pending_.push_back(&item);
    return;
  }
  if (type == ArrayVarType()) {
    const auto* a = dynamic_cast<const TInterpreterArray*>(value.PayloadPtr());
    if (!a || !First(a)) return;
    // Block bytes are counted as they are, and each Values slot at kValueBytes plus its contents
    // through pending_. String elements are not Variants, so their characters are counted here
    // directly.
    bytes_ += kPayloadBytes + static_cast<int64_t>(a->Block.size()) +
              kValueBytes * static_cast<int64_t>(a->Values.size());
    for (const std::string& s : a->Strings) bytes_ += kStringElementBytes + static_cast<int64_t>(s.size());
    for (const Variant& item : a->Values) pending_.push_back(&item);
    return;
  }
  // A record is counted like an interpreter array: its raw Memory bytes, its Values slots, and
  // then the slots' contents.
  if (type == RecordVarType()) {
    const auto* r = dynamic_cast<const TInterpreterRecHolder*>(value.PayloadPtr());
    if (!r || !First(r)) return;
    bytes_ += kPayloadBytes + static_cast<int64_t>(r->Memory.size()) +
              kValueBytes * static_cast<int64_t>(r->Values.size());
    for (const Variant& item : r->Values) pending_.push_back(&item);
  }
}
