// How the merge, the undo and the session ask the front end to tell the user something.
#pragma once

#include <string>

namespace vardelo {

class Mensagens {
public:
    virtual ~Mensagens() = default;
    // The message box: the text, the application title as caption, one "OK"; returns when closed.
    virtual void Mensagem(const std::string& texto) = 0;
};

// An error box's text: a "." appended when the last character's code is above that of "." (in
// UTF-8 so is every byte of a character beyond ASCII).
inline std::string ComPontoFinal(std::string mensagem) {
    if (!mensagem.empty() && static_cast<unsigned char>(mensagem.back()) > '.')
        mensagem += '.';
    return mensagem;
}

} // namespace vardelo
