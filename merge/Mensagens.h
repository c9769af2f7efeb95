// How the merge asks the front end to tell the user something.
#pragma once

#include <string>

namespace vardelo {

class Mensagens {
public:
    virtual ~Mensagens() = default;
    // The message box: the text, the application title as caption, one "OK"; returns when closed.
    virtual void Mensagem(const std::string& texto) = 0;
};

} // namespace vardelo
