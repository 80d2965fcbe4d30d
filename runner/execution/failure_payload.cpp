// Reading a thrown value: TestFailure, standard exceptions, thrown strings, anything else.
#include "runner/execution/failure_payload.hpp"

#include <typeinfo>

#include "platform/diagnostics.hpp"
#include "runner/vocabulary/test_failure.hpp"

namespace gz {
namespace {

// Rethrows a stored exception so that the first matching handler can read it into a payload;
// thrown strings share one helper, which builds the report message before it moves away the type
// name and text quoted there.
FailurePayload thrown_text(std::string type_name, std::string text) {
  FailurePayload payload;
  payload.report_message = "test threw a non-exception value of type `" + type_name + "`: " + text;
  payload.type_name = std::move(type_name);
  payload.text = std::move(text);
  return payload;
}

}  // namespace

FailurePayload failure_payload(const std::exception_ptr& thrown) {
  try {
    std::rethrow_exception(thrown);
  } catch (const TestFailure& failure) {
    FailurePayload payload;
    payload.text = failure.message();
    payload.type_name = "gz::TestFailure";
    payload.reported = true;
    payload.report_message = failure.message();
    return payload;
  } catch (const std::exception& error) {
    FailurePayload payload;
    payload.text = error.what();
    // Through a reference, typeid gives the thrown object's own class: a std::runtime_error is not
    // named std::exception.
    payload.type_name = platform::readable_type_name(typeid(error));
    payload.report_message =
        "test threw an exception of type `" + payload.type_name + "`: " + error.what();
    return payload;
  } catch (const std::string& text) {
    return thrown_text("std::string", text);
  } catch (const char* text) {
    // A std::string cannot be built from a null pointer, so a thrown null becomes empty text.
    return thrown_text("const char*", text == nullptr ? std::string() : std::string(text));
  } catch (...) {
    // The text stays unset: at most the type of such a value can be told.
    FailurePayload payload;
    payload.type_name = platform::current_exception_type_name().value_or("unknown type");
    payload.report_message = "test threw a non-exception value of type `" + payload.type_name + "`";
    return payload;
  }
}

}  // namespace gz
