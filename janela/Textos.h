// The window's texts and the rules that make them, the same for every toolkit (UTF-8).
#pragma once

#include <exception>
#include <string>

namespace vardelo::janela {

inline constexpr const char* kTituloJanela = "Unifica Clientes Duplicados";
inline constexpr const char* kTituloGrupo = "Sistemas Instalados: ";
inline constexpr const char* kItens[] = {"Zirel Quenlo", "Zirel Financeiro", "Ambos (Integrados)"};
inline constexpr int kNumeroItens = 3;
inline constexpr int kItemInicial = 2;
inline constexpr const char* kTextoBotao = "Unificar Clientes duplicados";
// The login box.
inline constexpr const char* kAvisoLogin = "Informe o usuário e a senha do banco de dados.";
inline constexpr const char* kRotuloUsuario = "&Usuário:";
inline constexpr const char* kRotuloSenha = "&Senha:";
inline constexpr const char* kBotaoCancelar = "Cancelar";
// What a refused login box makes of the opening (the connect step then shows its own message).
inline constexpr const char* kLoginCancelado = "Login cancelled";

// Title taken from the executable's file name: folder dropped, cut at the first ".", first
// letter kept, the rest in lower case ("VARDELO.EXE" -> "Vardelo"; ASCII and Latin-1
// capitals lowered, other characters kept).
std::string TituloAplicacao(const std::string& caminhoExecutavel);

// Text for an error box: a final "." is added unless the message is empty or already ends in a
// character whose code is not above that of ".".
std::string TextoCaixaErro(const std::string& mensagem);

// The folder part of a path, with its final separator ("\" or ":" on Windows, "/" elsewhere);
// empty when there is none.
std::string PastaDoExecutavel(const std::string& caminho);

// The folder without its final separator, as the window's texts name it.
std::string PastaSemSeparador(const std::string& pasta);

// The red line at the top of the window.
std::string TextoAviso(const std::string& pastaSuite);
// The box of a start outside the suite folder.
std::string TextoGuarda(const std::string& pastaSuite);

// The message of the innermost failure when it has one, else the failure's own.
std::string MensagemMaisInterna(const std::exception& erro);

} // namespace vardelo::janela
