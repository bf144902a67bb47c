#pragma once

#include <any>
#include <string>
#include <utility>
#include <vector>

// For editors: marks a method to be offered as a button in an inspector, with its label and
// the values it is called with. The running game never reads it.
class ButtonAttribute {
 public:
  ButtonAttribute(std::string function, std::string name, std::vector<std::any> parameters)
      : function_(std::move(function)),
        name_(std::move(name)),
        parameters_(std::move(parameters)) {}

  const std::string& Function() const { return function_; }
  void Function(std::string function) { function_ = std::move(function); }
  const std::string& Name() const { return name_; }
  void Name(std::string name) { name_ = std::move(name); }
  const std::vector<std::any>& Parameters() const { return parameters_; }
  void Parameters(std::vector<std::any> parameters) { parameters_ = std::move(parameters); }

 private:
  std::string function_;
  std::string name_;
  std::vector<std::any> parameters_;
};
