-- encoding: UTF-8
-- Demo data for the Zirel Quenlo client database (dialect 1), loaded after
-- tests/sql/zirel.sql. The databases store WIN1252 text without a declared
-- character set, so convert this file to WINDOWS-1252 before executing it.
--
-- Duplicate groups (same CLI_CGCCPF text; the highest CLI_CODIGO survives,
-- the other rows are removed and their TB_Contrato and TB_Materiais rows
-- are moved to the survivor). Links are CLI_CODIGOFINANCEIRO values, i.e.
-- PES_CODIGO in the financial demo data.
--   G1 12345678000195: codes 3, 17, 33 -> 33 survives.
--      links: 3->none, 17->5, 33->5.
--      dup 17 links the same person as the survivor; dup 3 has no link.
--      Person 5 is itself a financial duplicate (survivor 35).
--      TB_Contrato rows of dups: 1, 2; of survivor: 3, 4.
--      TB_Materiais rows of dups: 1, 2; of survivor: 3.
--   G2 51730826407: codes 6, 19, 41 -> 41 survives.
--      links: 6->none, 19->22, 41->22.
--      dup 6 has no link; dup 19 links the same person as the survivor.
--      Person 22 survives a financial group (11, 22).
--      TB_Contrato rows of dups: 12, 13; of survivor: 14.
--      TB_Materiais rows of dups: 10; of survivor: 11.
--   G3 08346271913: codes 8, 36 -> 36 survives.
--      links: 8->12, 36->40.
--      dup and survivor link different persons (12 has an empty CPF, 40 has
--      the CPF).
--      TB_Contrato rows of dups: 5; of survivor: 6.
--      TB_Materiais rows of dups: 4; of survivor: 5.
--   G4 58.213.947/0001-60: codes 10, 22 -> 22 survives.
--      links: 10->none, 22->none.
--      punctuated CNPJ; no links.
--      TB_Contrato rows of dups: 7; of survivor: 8.
--      TB_Materiais rows of dups: 6; of survivor: 7.
--   G5 21938476000148: codes 14, 39 -> 39 survives.
--      links: 14->7, 39->31.
--      dup and survivor link different persons; persons 7 and 31 are
--      themselves financial duplicates (survivor 31).
--      TB_Contrato rows of dups: 9; of survivor: 10, 11.
--      TB_Materiais rows of dups: 8; of survivor: 9.
--   G6 123.456.789-09: codes 27, 30 -> 30 survives.
--      links: 27->18, 30->none.
--      punctuated CPF; the duplicate is linked, the survivor is not.
--      TB_Contrato rows of dups: 15; of survivor: 16.
--      TB_Materiais rows of dups: 12; of survivor: 13.
--
-- Not duplicates: client 25 holds 12.345.678/0001-95, the punctuated
-- spelling of G1's CNPJ, and stays on its own. CLI_CGCCPF is NULL for
-- 4, 24, 38 and empty for 9, 20, 31. Clients 11 and 35 have CNPJs with
-- wrong check digits (22714095000141, 17.638.254/0001-35). Every other
-- document has valid check digits.

INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_INSCRICAO, CLI_FONE, CLI_EMAIL, CLI_WEB, CLI_PESSOA, CLI_STATUS, CLI_CODIGOFINANCEIRO) VALUES (1, 1, 'Supermercado Boa Vista', 'Supermercado Boa Vista Ltda', 'Rua Augusta', '1508', 'Consolação', 'São Paulo', 'SP', '01304-001', '43521876000196', '114227893110', '(11) 3258-4410', 'compras@boavista.com.br', 'www.boavista.com.br', 'J', 'A', 1);
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_CELULAR, CLI_EMAIL, CLI_PESSOA, CLI_STATUS, CLI_CODIGOFINANCEIRO, CLI_ANIVDIA, CLI_ANIVMES) VALUES (2, 2, 'Ana Paula Ferreira', 'Ana Paula Ferreira', 'Rua Barão de Jaguara', '455', 'Centro', 'Campinas', 'SP', '13015-001', '28471539691', '(19) 99184-2231', 'anapaula.ferreira@gmail.com', 'F', 'A', 8, '14', '03');
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_FONE, CLI_PESSOA, CLI_STATUS, CLI_OBSERVACAO) VALUES (3, 1, 'Padaria Pão de Mel', 'Padaria Pão de Mel Ltda', 'Av. Afonso Pena', '2210', 'Funcionários', 'Belo Horizonte', 'MG', '30130-007', '12345678000195', '(31) 3224-9087', 'J', 'I', 'Cadastro antigo, substituído.');
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_FONE, CLI_PESSOA, CLI_STATUS) VALUES (4, 1, 'Oficina Mecânica São Jorge', 'Oficina Mecânica São Jorge Ltda ME', 'Rua dos Bandeirantes', '87', 'Vila Nova', 'Guarulhos', 'SP', '07040-030', '(11) 2408-1536', 'J', 'A');
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_INSCRICAO, CLI_FONE, CLI_EMAIL, CLI_PESSOA, CLI_STATUS, CLI_CODIGOFINANCEIRO) VALUES (5, 1, 'Construtora Horizonte Azul', 'Construtora Horizonte Azul S/A', 'Rua XV de Novembro', '1299', 'Centro', 'Curitiba', 'PR', '80060-000', '07293154000168', '9046183520', '(41) 3322-7610', 'contato@horizonteazul.com.br', 'J', 'A', 4);
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_CELULAR, CLI_PESSOA, CLI_STATUS, CLI_ANIVDIA, CLI_ANIVMES) VALUES (6, 2, 'Maria Aparecida Gonçalves', 'Maria Aparecida Gonçalves', 'Rua Cel. Tonico', '31', 'Centro', 'Conceição das Alagoas', 'MG', '38120-000', '51730826407', '(34) 99812-0456', 'F', 'I', '02', '11');
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_FONE, CLI_EMAIL, CLI_PESSOA, CLI_STATUS, CLI_CODIGOFINANCEIRO) VALUES (7, 1, 'Farmácia Santa Luzia', 'Farmácia Santa Luzia Ltda', 'Av. Sete de Setembro', '740', 'Vitória', 'Salvador', 'BA', '40080-001', '15874320000148', '(71) 3321-5580', 'financeiro@santaluzia.far.br', 'J', 'A', 17);
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_FONE, CLI_PESSOA, CLI_STATUS, CLI_CODIGOFINANCEIRO, CLI_ANIVDIA, CLI_ANIVMES) VALUES (8, 2, 'José Conceição da Silva', 'José Conceição da Silva', 'Rua da Aurora', '112', 'Boa Vista', 'Recife', 'PE', '50050-000', '08346271913', '(81) 3423-1178', 'F', 'A', 12, '19', '07');
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_FONE, CLI_PESSOA, CLI_STATUS) VALUES (9, 1, 'Lanchonete do Zé', 'Lanchonete do Zé', 'Praça da Matriz', '5', 'Centro', 'Itu', 'SP', '13300-005', '', '(11) 4022-3391', 'J', 'A');
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_FONE, CLI_PESSOA, CLI_STATUS) VALUES (10, 1, 'Ribeirão Auto Peças', 'Ribeirão Auto Peças Ltda', 'Av. Presidente Vargas', '1830', 'Jardim América', 'Ribeirão Preto', 'SP', '14020-260', '58.213.947/0001-60', '(16) 3623-4471', 'J', 'A');
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_FONE, CLI_PESSOA, CLI_STATUS, CLI_OBSERVACAO) VALUES (11, 1, 'Comercial Três Irmãos', 'Comercial Três Irmãos Ltda', 'Av. Goiás', '912', 'Setor Central', 'Goiânia', 'GO', '74005-010', '22714095000141', '(62) 3212-8845', 'J', 'A', 'CNPJ digitado com erro, conferir com o cliente.');
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_CELULAR, CLI_EMAIL, CLI_PESSOA, CLI_STATUS, CLI_CODIGOFINANCEIRO, CLI_ANIVDIA, CLI_ANIVMES) VALUES (12, 2, 'Luiz Fernando Araújo', 'Luiz Fernando Araújo', 'Rua Padre Chagas', '230', 'Moinhos de Vento', 'Porto Alegre', 'RS', '90570-080', '36291847582', '(51) 98433-7720', 'lf.araujo@terra.com.br', 'F', 'A', 14, '28', '09');
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_FONE, CLI_EMAIL, CLI_PESSOA, CLI_STATUS, CLI_CODIGOFINANCEIRO) VALUES (14, 1, 'Floripa Tecnologia', 'Floripa Tecnologia em Software Ltda', 'Rod. José Carlos Daux', '4150', 'Saco Grande', 'Florianópolis', 'SC', '88032-005', '21938476000148', '(48) 3239-6100', 'adm@floripatec.com.br', 'J', 'I', 7);
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_FONE, CLI_PESSOA, CLI_STATUS, CLI_CODIGOFINANCEIRO) VALUES (15, 1, 'Escola Infantil Pequeno Príncipe', 'Escola Infantil Pequeno Príncipe Ltda', 'Rua Sergipe', '1044', 'Centro', 'Londrina', 'PR', '86010-360', '34870215000185', '(43) 3324-0918', 'J', 'A', 42);
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_CELULAR, CLI_PESSOA, CLI_STATUS, CLI_CODIGOFINANCEIRO, CLI_ANIVDIA, CLI_ANIVMES) VALUES (16, 2, 'Cláudia Regina Moraes', 'Cláudia Regina Moraes', 'Rua Moreira César', '229', 'Icaraí', 'Niterói', 'RJ', '24230-052', '140.827.365-90', '(21) 99702-3318', 'F', 'A', 29, '07', '01');
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_FONE, CLI_PESSOA, CLI_STATUS, CLI_CODIGOFINANCEIRO) VALUES (17, 1, 'Padaria Pão de Mel', 'Padaria Pão de Mel Ltda', 'Av. Afonso Pena', '2210', 'Funcionários', 'Belo Horizonte', 'MG', '30130-007', '12345678000195', '(31) 3224-9087', 'J', 'A', 5);
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_FONE, CLI_EMAIL, CLI_WEB, CLI_PESSOA, CLI_STATUS, CLI_CODIGOFINANCEIRO) VALUES (18, 1, 'Hotel Maré Alta', 'Hotel Maré Alta Ltda', 'Av. Eng. Roberto Freire', '3300', 'Ponta Negra', 'Natal', 'RN', '59090-000', '09482761000100', '(84) 3219-4400', 'reservas@marealta.com.br', 'www.marealta.com.br', 'J', 'A', 21);
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_CELULAR, CLI_PESSOA, CLI_STATUS, CLI_CODIGOFINANCEIRO, CLI_ANIVDIA, CLI_ANIVMES) VALUES (19, 2, 'Maria Ap. Gonçalves', 'Maria Aparecida Gonçalves', 'Rua Coronel Tonico', '31', 'Centro', 'Conceição das Alagoas', 'MG', '38120-000', '51730826407', '(34) 99812-0456', 'F', 'A', 22, '02', '11');
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_FONE, CLI_PESSOA, CLI_STATUS) VALUES (20, 1, 'Bar e Restaurante Sabor Caseiro', 'Sabor Caseiro Restaurante Ltda', 'Rua São Bento', '64', 'Centro', 'Santos', 'SP', '11010-110', '', '(13) 3219-2207', 'J', 'A');
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_FONE, CLI_PESSOA, CLI_STATUS, CLI_CODIGOFINANCEIRO) VALUES (21, 1, 'Transportadora Rápido Sul', 'Transportadora Rápido Sul Ltda', 'Rua Dona Francisca', '5120', 'Zona Industrial', 'Joinville', 'SC', '89219-600', '46.203.819/0002-38', '(47) 3467-1200', 'J', 'A', 36);
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_FONE, CLI_EMAIL, CLI_PESSOA, CLI_STATUS) VALUES (22, 1, 'Ribeirão Auto Peças', 'Ribeirão Auto Peças Ltda', 'Av. Pres. Vargas', '1830', 'Jd. América', 'Ribeirão Preto', 'SP', '14020-260', '58.213.947/0001-60', '(16) 3623-4471', 'vendas@ribeiraoautopecas.com.br', 'J', 'A');
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_CELULAR, CLI_PESSOA, CLI_STATUS, CLI_CODIGOFINANCEIRO, CLI_ANIVDIA, CLI_ANIVMES) VALUES (23, 2, 'João Batista Nogueira', 'João Batista Nogueira', 'Av. Beira Mar', '2600', 'Meireles', 'Fortaleza', 'CE', '60165-121', '70528163426', '(85) 98821-6604', 'F', 'A', 23, '24', '06');
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_FONE, CLI_PESSOA, CLI_STATUS) VALUES (24, 1, 'Açougue Boi de Ouro', 'Açougue Boi de Ouro', 'Rua Floriano Peixoto', '318', 'Centro', 'Piracicaba', 'SP', '13400-520', '(19) 3433-5612', 'J', 'A');
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_FONE, CLI_PESSOA, CLI_STATUS, CLI_OBSERVACAO) VALUES (25, 1, 'Padaria Pão de Mel - Filial', 'Padaria Pão de Mel Ltda', 'Rua Pernambuco', '1077', 'Savassi', 'Belo Horizonte', 'MG', '30130-151', '12.345.678/0001-95', '(31) 3281-4402', 'J', 'A', 'Mesmo CNPJ da matriz, digitado com pontuação.');
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_FONE, CLI_PESSOA, CLI_STATUS, CLI_CODIGOFINANCEIRO) VALUES (26, 1, 'Clínica Odontológica Sorriso', 'Clínica Odontológica Sorriso Ltda', 'Av. Rondon Pacheco', '2105', 'Tabajaras', 'Uberlândia', 'MG', '38400-242', '27165403000147', '(34) 3236-7789', 'J', 'A', 26);
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_CELULAR, CLI_PESSOA, CLI_STATUS, CLI_CODIGOFINANCEIRO, CLI_ANIVDIA, CLI_ANIVMES) VALUES (27, 2, 'Antônio Carlos Brandão', 'Antônio Carlos Brandão', 'Rua Sebastião Hummel', '415', 'Jardim Apolo', 'São José dos Campos', 'SP', '12243-690', '123.456.789-09', '(12) 99654-2083', 'F', 'A', 18, '30', '04');
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_FONE, CLI_PESSOA, CLI_STATUS, CLI_CODIGOFINANCEIRO) VALUES (28, 1, 'Vidraçaria Cristal', 'Vidraçaria Cristal Ltda', 'Av. Colombo', '6250', 'Zona 7', 'Maringá', 'PR', '87020-000', '61039284000114', '(44) 3262-1190', 'J', 'A', 28);
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_CELULAR, CLI_EMAIL, CLI_PESSOA, CLI_STATUS, CLI_ANIVDIA, CLI_ANIVMES) VALUES (30, 2, 'Antônio Carlos Brandão', 'Antônio Carlos Brandão', 'Rua Sebastião Hummel', '415', 'Jardim Apolo', 'São José dos Campos', 'SP', '12243-690', '123.456.789-09', '(12) 99654-2083', 'acbrandao@uol.com.br', 'F', 'A', '30', '04');
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_FONE, CLI_PESSOA, CLI_STATUS) VALUES (31, 1, 'Papelaria Estrela', 'Papelaria Estrela', 'Rua Marechal Deodoro', '45', 'Centro', 'Juiz de Fora', 'MG', '36013-001', '', '(32) 3215-6630', 'J', 'A');
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_CELULAR, CLI_PESSOA, CLI_STATUS, CLI_CODIGOFINANCEIRO, CLI_ANIVDIA, CLI_ANIVMES) VALUES (32, 2, 'Fernanda Lima Cavalcanti', 'Fernanda Lima Cavalcanti', 'Av. Djalma Batista', '1661', 'Chapada', 'Manaus', 'AM', '69050-010', '84610927322', '(92) 99187-4532', 'F', 'A', 32, '11', '12');
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_INSCRICAO, CLI_FONE, CLI_EMAIL, CLI_PESSOA, CLI_STATUS, CLI_CODIGOFINANCEIRO) VALUES (33, 1, 'Padaria Pão de Mel', 'Padaria Pão de Mel Ltda', 'Av. Afonso Pena', '2210', 'Funcionários', 'Belo Horizonte', 'MG', '30130-007', '12345678000195', '0623849120087', '(31) 3224-9087', 'paodemel@paodemel.com.br', 'J', 'A', 5);
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_FONE, CLI_PESSOA, CLI_STATUS, CLI_CODIGOFINANCEIRO) VALUES (34, 1, 'Academia Corpo em Forma', 'Academia Corpo em Forma Ltda', 'Av. Nossa Senhora da Penha', '1495', 'Santa Lúcia', 'Vitória', 'ES', '29056-245', '38520914000156', '(27) 3225-8841', 'J', 'A', 34);
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_FONE, CLI_PESSOA, CLI_STATUS) VALUES (35, 1, 'Móveis Planejados Gaúcho', 'Móveis Planejados Gaúcho Ltda', 'Rua Sinimbu', '2020', 'Centro', 'Caxias do Sul', 'RS', '95020-002', '17.638.254/0001-35', '(54) 3221-0764', 'J', 'A');
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_CELULAR, CLI_EMAIL, CLI_PESSOA, CLI_STATUS, CLI_CODIGOFINANCEIRO, CLI_ANIVDIA, CLI_ANIVMES) VALUES (36, 2, 'José Conceição da Silva', 'José Conceição da Silva', 'Rua da Aurora', '112', 'Boa Vista', 'Recife', 'PE', '50050-000', '08346271913', '(81) 99630-2291', 'jose.conceicao@hotmail.com', 'F', 'A', 40, '19', '07');
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_CELULAR, CLI_PESSOA, CLI_STATUS, CLI_CODIGOFINANCEIRO, CLI_ANIVDIA, CLI_ANIVMES) VALUES (37, 2, 'Rafael Augusto Pereira', 'Rafael Augusto Pereira', 'SQS 308 Bloco C', '204', 'Asa Sul', 'Brasília', 'DF', '70355-030', '95173642882', '(61) 99255-1187', 'F', 'A', 37, '03', '08');
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_PESSOA, CLI_STATUS) VALUES (38, 2, 'Sítio Recanto Verde', 'Sítio Recanto Verde', 'Estrada do Rio Abaixo', 'km 4', 'Zona Rural', 'Atibaia', 'SP', '12940-000', 'F', 'A');
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_FONE, CLI_EMAIL, CLI_WEB, CLI_PESSOA, CLI_STATUS, CLI_CODIGOFINANCEIRO) VALUES (39, 1, 'Floripa Tecnologia', 'Floripa Tecnologia em Software Ltda', 'Rod. José Carlos Daux', '4150', 'Saco Grande', 'Florianópolis', 'SC', '88032-005', '21938476000148', '(48) 3239-6100', 'financeiro@floripatec.com.br', 'www.floripatec.com.br', 'J', 'A', 31);
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_FONE, CLI_PESSOA, CLI_STATUS, CLI_CODIGOFINANCEIRO) VALUES (40, 1, 'Pet Shop Amigo Fiel', 'Pet Shop Amigo Fiel ME', 'Av. Ana Costa', '389', 'Gonzaga', 'Santos', 'SP', '11060-003', '50378162000136', '(13) 3284-6619', 'J', 'A', 39);
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_CELULAR, CLI_EMAIL, CLI_PESSOA, CLI_STATUS, CLI_CODIGOFINANCEIRO, CLI_ANIVDIA, CLI_ANIVMES) VALUES (41, 2, 'Maria Aparecida Gonçalves', 'Maria Aparecida Gonçalves', 'Rua Coronel Tonico', '31', 'Centro', 'Conceição das Alagoas', 'MG', '38120-000', '51730826407', '(34) 99812-0456', 'mariaap.goncalves@gmail.com', 'F', 'A', 22, '02', '11');
INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, CLI_CGCCPF, CLI_CELULAR, CLI_PESSOA, CLI_STATUS, CLI_CODIGOFINANCEIRO, CLI_ANIVDIA, CLI_ANIVMES) VALUES (42, 2, 'Beatriz Helena Souza', 'Beatriz Helena Souza', 'Av. Epitácio Pessoa', '1245', 'Tambaú', 'João Pessoa', 'PB', '58039-000', '43867012571', '(83) 98740-3316', 'F', 'A', 41, '21', '05');

INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO, CTR_DESCRICAO, CTR_VALOR, CTR_DATA) VALUES (1, 3, 'Manutenção de fornos', 850.00, '2020-02-08');
INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO, CTR_DESCRICAO, CTR_VALOR, CTR_DATA) VALUES (2, 17, 'Fornecimento de embalagens', 1240.50, '2021-03-15');
INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO, CTR_DESCRICAO, CTR_VALOR, CTR_DATA) VALUES (3, 33, 'Locação de máquina de café', 390.00, '2022-04-22');
INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO, CTR_DESCRICAO, CTR_VALOR, CTR_DATA) VALUES (4, 33, 'Manutenção de fornos', 850.00, '2023-05-01');
INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO, CTR_DESCRICAO, CTR_VALOR, CTR_DATA) VALUES (5, 8, 'Assinatura do sistema', 129.90, '2019-06-08');
INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO, CTR_DESCRICAO, CTR_VALOR, CTR_DATA) VALUES (6, 36, 'Assinatura do sistema', 129.90, '2020-07-15');
INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO, CTR_DESCRICAO, CTR_VALOR, CTR_DATA) VALUES (7, 10, 'Suporte técnico mensal', 480.00, '2021-08-22');
INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO, CTR_DESCRICAO, CTR_VALOR, CTR_DATA) VALUES (8, 22, 'Suporte técnico mensal', 480.00, '2022-09-01');
INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO, CTR_DESCRICAO, CTR_VALOR, CTR_DATA) VALUES (9, 14, 'Licença de uso anual', 5400.00, '2023-10-08');
INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO, CTR_DESCRICAO, CTR_VALOR, CTR_DATA) VALUES (10, 39, 'Licença de uso anual', 5400.00, '2019-11-15');
INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO, CTR_DESCRICAO, CTR_VALOR, CTR_DATA) VALUES (11, 39, 'Treinamento de equipe', 1800.00, '2020-12-22');
INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO, CTR_DESCRICAO, CTR_VALOR, CTR_DATA) VALUES (12, 6, 'Plano básico', 79.90, '2021-01-01');
INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO, CTR_DESCRICAO, CTR_VALOR, CTR_DATA) VALUES (13, 19, 'Plano básico', 79.90, '2022-02-08');
INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO, CTR_DESCRICAO, CTR_VALOR, CTR_DATA) VALUES (14, 41, 'Plano completo', 149.90, '2023-03-15');
INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO, CTR_DESCRICAO, CTR_VALOR, CTR_DATA) VALUES (15, 27, 'Consultoria', 2500.00, '2019-04-22');
INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO, CTR_DESCRICAO, CTR_VALOR, CTR_DATA) VALUES (16, 30, 'Consultoria', 2500.00, '2020-05-01');
INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO, CTR_DESCRICAO, CTR_VALOR, CTR_DATA) VALUES (17, 1, 'Abastecimento mensal', 12500.00, '2021-06-08');
INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO, CTR_DESCRICAO, CTR_VALOR, CTR_DATA) VALUES (18, 5, 'Obra Ed. Horizonte', 185000.00, '2022-07-15');
INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO, CTR_DESCRICAO, CTR_VALOR, CTR_DATA) VALUES (19, 18, 'Lavanderia industrial', 3200.00, '2023-08-22');
INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO, CTR_DESCRICAO, CTR_VALOR, CTR_DATA) VALUES (20, 40, 'Assinatura do sistema', 129.90, '2019-09-01');

INSERT INTO TB_Materiais (MAT_CODIGO, CLI_CODIGO, MAT_DESCRICAO, MAT_QUANTIDADE) VALUES (1, 3, 'Forno turbo elétrico', 1);
INSERT INTO TB_Materiais (MAT_CODIGO, CLI_CODIGO, MAT_DESCRICAO, MAT_QUANTIDADE) VALUES (2, 17, 'Caixa de papelão 30x30', 500);
INSERT INTO TB_Materiais (MAT_CODIGO, CLI_CODIGO, MAT_DESCRICAO, MAT_QUANTIDADE) VALUES (3, 33, 'Cafeteira profissional', 2);
INSERT INTO TB_Materiais (MAT_CODIGO, CLI_CODIGO, MAT_DESCRICAO, MAT_QUANTIDADE) VALUES (4, 8, 'Leitor de código de barras', 1);
INSERT INTO TB_Materiais (MAT_CODIGO, CLI_CODIGO, MAT_DESCRICAO, MAT_QUANTIDADE) VALUES (5, 36, 'Impressora térmica', 1);
INSERT INTO TB_Materiais (MAT_CODIGO, CLI_CODIGO, MAT_DESCRICAO, MAT_QUANTIDADE) VALUES (6, 10, 'Terminal de consulta', 3);
INSERT INTO TB_Materiais (MAT_CODIGO, CLI_CODIGO, MAT_DESCRICAO, MAT_QUANTIDADE) VALUES (7, 22, 'Terminal de consulta', 1);
INSERT INTO TB_Materiais (MAT_CODIGO, CLI_CODIGO, MAT_DESCRICAO, MAT_QUANTIDADE) VALUES (8, 14, 'Servidor rack 1U', 2);
INSERT INTO TB_Materiais (MAT_CODIGO, CLI_CODIGO, MAT_DESCRICAO, MAT_QUANTIDADE) VALUES (9, 39, 'Switch 24 portas', 1);
INSERT INTO TB_Materiais (MAT_CODIGO, CLI_CODIGO, MAT_DESCRICAO, MAT_QUANTIDADE) VALUES (10, 6, 'Balança digital', 1);
INSERT INTO TB_Materiais (MAT_CODIGO, CLI_CODIGO, MAT_DESCRICAO, MAT_QUANTIDADE) VALUES (11, 41, 'Gaveta de dinheiro', 1);
INSERT INTO TB_Materiais (MAT_CODIGO, CLI_CODIGO, MAT_DESCRICAO, MAT_QUANTIDADE) VALUES (12, 27, 'Notebook', 1);
INSERT INTO TB_Materiais (MAT_CODIGO, CLI_CODIGO, MAT_DESCRICAO, MAT_QUANTIDADE) VALUES (13, 30, 'Monitor 24 polegadas', 2);
INSERT INTO TB_Materiais (MAT_CODIGO, CLI_CODIGO, MAT_DESCRICAO, MAT_QUANTIDADE) VALUES (14, 12, 'Nobreak 1200VA', 1);
INSERT INTO TB_Materiais (MAT_CODIGO, CLI_CODIGO, MAT_DESCRICAO, MAT_QUANTIDADE) VALUES (15, 25, 'Impressora fiscal', 1);

SET GENERATOR GEN_CLIENTES TO 42;
