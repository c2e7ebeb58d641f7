// The interpreter's spine: tokenizing, the text form of numbers, the numeric
// reading of texts, and evaluating a mixed expression, all straight from text.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "script/eval/current_value.h"
#include "script/eval/expression.h"
#include "script/lexer/tokenizer.h"
#include "script/state.h"
#include "script/stmt/variables.h"

namespace {

// Points the interpreter at the text without copying it, so the caller's string must outlive the
// reading and stay unchanged. The length is kept in 16 bits: a text of 70,000 bytes would be read
// as 4,464.
void LoadScript(const std::string& text) {
  EngineState.ScriptText = text.data();
  EngineState.ScriptLength = static_cast<std::uint16_t>(text.size());
  // The position, pushed token and error flag are cleared together so that nothing from an earlier
  // pass reaches the next one.
  EngineState.ReadPos = 0;
  EngineState.PushedToken = 0;
  EngineState.ErrorFlag = 0;
  // Stray names are passed over as in skipped code: no host is needed.
  EngineState.SkipMode = 1;
}

// Comments, conditions, numbers, strings and operators in 200 repeats, about 28,000 bytes in all,
// which fits the 16-bit length.
std::string SampleScript() {
  std::string s;
  for (int i = 0; i < 200; ++i) {
    s += "' pass " + std::to_string(i) + "\r\n";
    s += "If counter >= 10 And Not done Then total = total + 1.25 * (counter - 3) \\ 2: done = 1\r\n";
    s += "name = \"item\" & counter & \" of \" & total\r\n";
  }
  return s;
}

void BM_Tokenize(benchmark::State& state) {
  const std::string script = SampleScript();
  // These are all the variable names that the sample script uses; assigning the list replaces
  // whatever the table held.
  VariableTable.variants = {{"counter", "0"}, {"done", "0"}, {"total", "0"}, {"name", ""}};
  std::int64_t tokens = 0;
  for (auto _ : state) {
    // Reading leaves the position at the end of the text, so without a reload the second pass
    // would find no tokens.
    LoadScript(script);
    for (Token t = NextToken(); t != TokEndOfText; t = NextToken()) ++tokens;
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(script.size()));
  // The count adds up over all passes, and kIsRate divides it by the elapsed time.
  state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
  ReleaseVariables();
}
BENCHMARK(BM_Tokenize);

// Built on the first call and kept, so the timed loops don't pay for making the list. It mixes
// whole numbers, fractions without an exact binary form and very large and small magnitudes.
const std::vector<double>& SampleNumbers() {
  static const std::vector<double> values = {0,       1,          -1,
                                             42,      0.5,        -0.25,
                                             1.0 / 3, 2.0 / 3,    1e15,
                                             1e-5,    123456.789, 1234567890123456.0,
                                             2.5e-7,  1.5e100,    3.14159265358979,
                                             1e300};
  return values;
}

void BM_NumberText(benchmark::State& state) {
  // One string serves every call, so storage it has already grown can be used again.
  std::string out;
  for (auto _ : state) {
    for (double v : SampleNumbers()) {
      FormatNumber(v, out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(SampleNumbers().size()));
}
BENCHMARK(BM_NumberText);

void BM_NumericReading(benchmark::State& state) {
  // Besides plain numbers, the list has leading spaces, trailing letters, a D exponent, an empty
  // text and 1e999, which is beyond the range of a double. The strings are made before timing
  // starts.
  const std::vector<std::string> texts = {
      "42",    "  7",     "5abc", "1d3",       "-.5",   "abc", "0x1F",
      "1e308", "3.14159", "",     "12 apples", "1e999", "+0",  ".333333333333333"};
  for (auto _ : state) {
    for (const std::string& t : texts) benchmark::DoNotOptimize(ReadNumericText(t));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_NumericReading);

// The values a loop counter and a running sum take: whole numbers of every length.
void BM_WholeNumberText(benchmark::State& state) {
  // The last value has 15 digits and lies below 2^53, so a double holds it exactly; 500000500000
  // is the sum of 1 to 1,000,000.
  const std::vector<double> values = {
      1, 7, -3, 42, 999, 65536, 1000000, -2147483648.0, 500000500000.0, 999999999999999.0};
  std::string out;
  for (auto _ : state) {
    for (double v : values) {
      FormatNumber(v, out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_WholeNumberText);

// What variables hold most of the time: the text forms of whole numbers.
void BM_WholeNumberReading(benchmark::State& state) {
  // The same ten values as in BM_WholeNumberText, so the two results set writing a number against
  // reading it.
  const std::vector<std::string> texts = {
      "1", "7", "-3", "42", "999", "65536", "1000000", "-2147483648", "500000500000", "999999999999999"};
  for (auto _ : state) {
    for (const std::string& t : texts) benchmark::DoNotOptimize(ReadNumericText(t));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_WholeNumberReading);

// Statement lines of loops and conditions: keywords, variables, short literals.
void BM_TokenizeLoopBody(benchmark::State& state) {
  std::string script;
  for (int i = 0; i < 200; ++i) {
    // The text is tokenized and never run, so the limit of 1000000 causes no looping. Each repeat
    // is 70 bytes, 14,000 in all, with bare \n line ends where SampleScript has \r\n.
    script += "While i < 1000000\nIf i Mod 3 = 0 Then\nc = c + 1\nEnd If\ni = i + 1\nWend\n";
  }
  VariableTable.variants = {{"i", "0"}, {"c", "0"}};
  std::int64_t tokens = 0;
  for (auto _ : state) {
    LoadScript(script);
    for (Token t = NextToken(); t != TokEndOfText; t = NextToken()) ++tokens;
    benchmark::DoNotOptimize(tokens);
  }
  state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
  ReleaseVariables();
}
BENCHMARK(BM_TokenizeLoopBody);

void BM_EvaluateMixedExpression(benchmark::State& state) {
  // One expression brings together arithmetic, integer division, joining, comparison and logic,
  // with numbers and texts side by side.
  const std::string expr =
      "(counter + 2.5) * 3 - 7 \\ 2 & \"x\" = \"10x\" Or Not total Mod 3 < 1 And \"abc\" < \"abd\"";
  VariableTable.variants = {{"counter", "4"}, {"total", "17"}};
  for (auto _ : state) {
    LoadScript(expr);
    benchmark::DoNotOptimize(EvaluateExpression());
    // A pass that reports an error ends the benchmark, so its time is not taken for that of a full
    // evaluation.
    if (EngineState.ErrorFlag != 0) {
      state.SkipWithError("the expression reported an error");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  // The break above leaves just the loop, so the variables are released after an error as well.
  ReleaseVariables();
}
BENCHMARK(BM_EvaluateMixedExpression);

}  // namespace

BENCHMARK_MAIN();
