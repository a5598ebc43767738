// A visitor made of lambdas, one per alternative of a variant: std::visit(Overloaded{...}, v).
#pragma once

namespace morvane {

template <typename... F>
struct Overloaded : F... {
  using F::operator()...;
};

template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace morvane
