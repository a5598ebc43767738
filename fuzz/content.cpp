// Content streams on raw bytes, as decoded content: the tokens, the commands, the state machine
// and the q/Q balance both as a page description and as a Type 3 glyph description, the resource
// names, and the whole check of one content with its contexts.
#include "contentstream/contentstream.hpp"
#include "contentstream/operator.hpp"
#include "contentstream/resources.hpp"
#include "fuzz/fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace morvane;
  fuzz::reset_params();
  const std::string_view content = fuzz::view(data, size);
  const Key key = Key::object(1, 0);
  const Ctxt ctxt_obj = errors::make_ctxt_key(key);
  const Ctxt ctxt_pos = errors::make_ctxt_pos(errors::make_pos_stream(key, BoundedInt{}));
  fuzz::guarded([&] { (void)contentstream::get_tokens(content); });
  fuzz::guarded([&] {
    const Commandlist list = contentstream::parse_commands(content, ctxt_pos);
    for (const Command& c : list.commands) {
      (void)operator_::command_to_string(c);
      (void)operator_::get_category(c);
    }
    (void)resources::to_string(resources::from_commands(list.commands));
    for (const bool font3 : {false, true}) {
      fuzz::guarded([&] { operator_::check_commands(list.commands, font3, ctxt_obj); });
    }
  });
  // The whole check once more, as a stream's check runs it.
  fuzz::guarded([&] { contentstream::check_content(content, size % 2 == 1, ctxt_obj, ctxt_pos); });
  return 0;
}
