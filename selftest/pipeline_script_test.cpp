// Tests of the bash stand-in's reading of its one pipeline form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "selftest/support/pipeline_script.hpp"

namespace gz::selftest {
namespace {

TEST(PipelineScriptTest, ReadsTheDeliveryPipeline) {
  const auto p = parse_echo_pipeline(
      "echo 'hello world' | 'Z:/work/target/debug/zib.exe' deliver recvr senderid");
  // The lines below dereference the optional, which is undefined when it is empty, so a refusal
  // must end the test here.
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->text, "hello world");
  EXPECT_EQ(p->program, "Z:/work/target/debug/zib.exe");
  EXPECT_EQ(p->args, (std::vector<std::string>{"deliver", "recvr", "senderid"}));
}

TEST(PipelineScriptTest, UndoesSingleQuotesAndEscapes) {
  const auto p = parse_echo_pipeline(R"(echo 'it'\''s' | '/o'\''brien/zib' a\ b)");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->text, "it's");
  EXPECT_EQ(p->program, "/o'brien/zib");
  EXPECT_EQ(p->args, std::vector<std::string>{"a b"});
}

TEST(PipelineScriptTest, RefusesEverythingElse) {
  for (const std::string script :
       {"", "echo hi", "echo hi |", "ls | zib", "echo a b | zib", "echo 'open | zib",
        "echo hi | zib; rm x", "echo \"hi\" | zib", "echo hi | zib | more", "echo $HOME | zib"}) {
    SCOPED_TRACE(script);
    EXPECT_FALSE(parse_echo_pipeline(script).has_value());
  }
}

}  // namespace
}  // namespace gz::selftest
